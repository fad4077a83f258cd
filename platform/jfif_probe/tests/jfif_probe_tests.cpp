// The JPEG header probe: coding process and embedded ICC profile description.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>

#include "JfifProbe/JfifProbe.h"
#include "common/paths.h"
#include "format_writers.h"
#include "test_support.h"

namespace {

using namespace photoline::testkit;

TEST(JfifProbe, CodingProcessAndProfileDescription) {
  std::wstring rocket = photoline::widenPath(samplePath("rocket.jpg"));
  // The probe takes a non-const wchar_t*, so the path needs a mutable wstring.
  const auto probe = photoline::jfif_probe::LoadJfifProbe(rocket.data());
  EXPECT_EQ(probe.codingProcess, 0);
  EXPECT_EQ(std::wstring(probe.profileDescription.get()), L"Adobe RGB (1998)");

  ScratchDir dir;
  // A progressive frame starts with marker 0xC2, and 0xC2 - 0xC0 gives the 2 expected below.
  writeBytes(dir.file("progressive.jpg"), encode(".jpg", gradient(40, 30, CV_8UC3), {cv::IMWRITE_JPEG_PROGRESSIVE, 1}));
  std::wstring progressive = photoline::widenPath(dir.file("progressive.jpg"));
  const auto p = photoline::jfif_probe::LoadJfifProbe(progressive.data());
  EXPECT_EQ(p.codingProcess, 2);
  // Fatal on null, because the next line indexes into the text.
  ASSERT_NE(p.profileDescription, nullptr);
  EXPECT_EQ(p.profileDescription[0], L'\0');
}

TEST(JfifProbe, ReassemblesTheProfileFromItsSegments) {
  const Bytes icc = iccProfile(L"Split across segments");
  const Bytes jpeg = encode(".jpg", gradient(16, 16, CV_8UC3));
  const std::size_t half = icc.size() / 2;
  // Each chunk carries its 1-based number and the count 2; an odd byte goes to the second.
  const Bytes first = iccChunk(icc, 0, half, 1, 2), second = iccChunk(icc, half, icc.size(), 2, 2);
  // The probe files chunks by number, so order is irrelevant. One missing leaves slot 2 empty; a
  // repeat finds slot 1 filled and marks the set broken, even though chunk 2 follows. The 7-byte
  // segment is shorter than the 14-byte ICC header and is skipped.
  const struct {
    const char* name;
    std::vector<Bytes> segments;
    const wchar_t* description;
  } cases[] = {
      {"in order", {first, second}, L"Split across segments"},
      {"out of order", {second, first}, L"Split across segments"},
      {"one missing", {first}, L""},
      {"repeated", {first, first, second}, L""},
      {"not an ICC segment", {Bytes{'F', 'P', 'X', 'R', 0, 1, 2}}, L""},
  };
  ScratchDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    writeBytes(dir.file("p.jpg"), withApp2(jpeg, c.segments));
    std::wstring path = photoline::widenPath(dir.file("p.jpg"));
    const auto probe = photoline::jfif_probe::LoadJfifProbe(path.data());
    // A rejected profile must not disturb the coding process.
    EXPECT_EQ(probe.codingProcess, 0);
    EXPECT_EQ(std::wstring(probe.profileDescription.get()), c.description);
  }
}

TEST(JfifProbe, FilesThatAreNoJpeg) {
  ScratchDir dir;
  const Bytes jpeg = bytesOf(samplePath("rocket.jpg"));
  writeBytes(dir.file("zero.jpg"), Bytes{});
  writeBytes(dir.file("png.jpg"), bytesOf(samplePath("smarties.png")));
  // The short APP2 read ends the walk before any frame header is reached.
  writeBytes(dir.file("cut.jpg"), Bytes(jpeg.begin(), jpeg.begin() + 300));  // inside the ICC segment
  // A length counts its own two bytes, so 1 is impossible; the walk stops there and never sees the
  // 0xFF 0xC0 behind it.
  writeBytes(dir.file("bad-length.jpg"), Bytes{0xFF, 0xD8, 0xFF, 0xE2, 0x00, 0x01, 0xFF, 0xC0});
  // missing.jpg is deliberately never written, so opening it fails.
  for (const char* name : {"missing.jpg", "zero.jpg", "png.jpg", "cut.jpg", "bad-length.jpg"}) {
    SCOPED_TRACE(name);
    std::wstring path = photoline::widenPath(dir.file(name));
    const auto probe = photoline::jfif_probe::LoadJfifProbe(path.data());
    EXPECT_EQ(probe.codingProcess, -1);
    ASSERT_NE(probe.profileDescription, nullptr);
    EXPECT_EQ(probe.profileDescription[0], L'\0');
  }
}

}  // namespace
