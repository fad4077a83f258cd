// The DNG size probe: the full-resolution size from the TIFF directories.
#include <gtest/gtest.h>

#include <string>

#include "common/paths.h"
#include "rawsheet_probe/rawsheet_probe.h"
#include "test_support.h"
#include "tiff_writer.h"

namespace {

using namespace photoline::testkit;

TEST(DngProbe, FindsTheFullResolutionDirectory) {
  // A second, larger preview in the chain must not be taken for the main image.
  TiffWriter chained(false);
  chained.addIfd({chained.longEntry(254, 1), chained.longEntry(256, 16), chained.longEntry(257, 12)});
  chained.addIfd({chained.longEntry(254, 1), chained.longEntry(256, 4000), chained.longEntry(257, 3000)}, true);
  chained.addIfd({chained.shortEntry(256, 300), chained.shortEntry(257, 200)}, true);  // subfile type 0 by default

  // A directory whose next pointer leads back to itself.
  TiffWriter loop(true);
  loop.addIfd({loop.longEntry(254, 1), loop.longEntry(256, 5), loop.longEntry(257, 5)});
  Bytes looped = loop.build();
  looped[8 + 2 + 3 * 12 + 3] = 8;  // next IFD offset (big-endian) = 8

  const Bytes dng = makeDng(30, 20, true);
  const struct {
    const char* name;
    Bytes bytes;
    int width, height;
  } cases[] = {
      {"thumbnail then SubIFD", dng, 30, 20},
      {"big-endian main image in IFD0", makeDng(24, 10, false, {}, true), 24, 10},
      {"chain of directories", chained.build(), 300, 200},
      {"directory loop", looped, 0, 0},
      {"truncated inside IFD0", Bytes(dng.begin(), dng.begin() + 40), 0, 0},
      {"not a TIFF", Bytes(100, 'x'), 0, 0},
      {"empty", {}, 0, 0},
  };
  ScratchDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    writeBytes(dir.file("p.dng"), c.bytes);
    std::wstring path = photoline::widenPath(dir.file("p.dng"));
    const auto info = photoline::rawsheet_probe::GetDNGInfo(path.data());
    EXPECT_EQ(info.width, c.width);
    EXPECT_EQ(info.height, c.height);
  }
}

}  // namespace
