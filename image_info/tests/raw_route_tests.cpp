// Image facts of DNG files (the size from the line's DNG probe) and of
// other camera raw files (LibRaw).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <opencv2/imgcodecs.hpp>

#include "fixtures.h"
#include "tiff_writer.h"

namespace {

namespace fs = std::filesystem;
using namespace photoline::image_info::fixtures;

TEST(DngRoute, SizeFromTheProbeAndNothingElse) {
  ScratchDir dir;
  writeBytes(dir.file("shot.dng"), makeDng(64, 48, true, iccProfile()));
  FakeExiftool exiftool;
  const ImageInfo info = facts(dir.file("shot.dng"));
  EXPECT_EQ(info.width, 64);
  EXPECT_EQ(info.height, 48);
  expectInitialExceptSize(info);
  EXPECT_EQ(info.profile.status, 0);
  EXPECT_TRUE(nameOf(info.profile).empty());
  EXPECT_EQ(info.status, 0);
  EXPECT_FALSE(exiftool.ran());
  // The image library cannot read a DNG.
  EXPECT_EQ(profileOf(dir.file("shot.dng")).status, 5);
}

TEST(DngRoute, UnreadableDngIsStatus5) {
  ScratchDir dir;
  writeBytes(dir.file("zero.dng"), Bytes{});
  writeBytes(dir.file("random.dng"), Bytes(4000, 0x99));
  for (const char* name : {"missing.dng", "zero.dng", "random.dng"}) {
    SCOPED_TRACE(name);
    const ImageInfo info = facts(dir.file(name));
    expectUnreadable(info, 0);
  }
}

TEST(RawRoute, OpensWithLibRawAndReadsTheEmbeddedProfile) {
  ScratchDir dir;
  writeBytes(dir.file("shot.cr2"), makeDng(64, 48, true, iccProfile()));
  writeBytes(dir.file("plain"), makeDng(40, 32, false));
  FakeExiftool exiftool;

  const ImageInfo info = facts(dir.file("shot.cr2"));
  EXPECT_EQ(info.width, 64);
  EXPECT_EQ(info.height, 48);
  expectInitialExceptSize(info);
  EXPECT_EQ(info.profile.status, 1);
  EXPECT_EQ(nameOf(info.profile), builtInSrgbName());
  EXPECT_EQ(info.status, 0);
  const ProfileInfo profile = profileOf(dir.file("shot.cr2"));
  EXPECT_EQ(profile.status, 1);
  EXPECT_EQ(nameOf(profile), builtInSrgbName());

  // No profile, no dot in the name: still the raw route, and never a guess.
  const ImageInfo plain = facts(dir.file("plain"));
  EXPECT_EQ(plain.width, 40);
  EXPECT_EQ(plain.height, 32);
  EXPECT_EQ(plain.profile.status, 0);
  EXPECT_TRUE(nameOf(plain.profile).empty());
  EXPECT_EQ(plain.status, 0);
  EXPECT_EQ(profileOf(dir.file("plain")).status, 0);

  // The pixel data is never decoded: a file whose header opens but whose
  // pixels are cut short still reports the size and profile of its header.
  writeBytes(dir.file("cut.cr2"), makeDng(64, 48, false, iccProfile(), false, true));
  const ImageInfo cut = facts(dir.file("cut.cr2"));
  EXPECT_EQ(cut.width, 64);
  EXPECT_EQ(cut.height, 48);
  EXPECT_EQ(cut.profile.status, 1);
  EXPECT_EQ(nameOf(cut.profile), builtInSrgbName());
  EXPECT_EQ(cut.status, 0);
  EXPECT_FALSE(exiftool.ran());
}

TEST(RawRoute, FileLibRawCannotOpen) {
  ScratchDir dir;
  writeBytes(dir.file("random.cr2"), Bytes(4000, 0x5A));
  writeBytes(dir.file("zero.nef"), Bytes{});
  ASSERT_TRUE(cv::imwrite(dir.file("photo.png"), gradient(8, 8, CV_8UC3)));
  fs::rename(dir.file("photo.png"), dir.file("photo.tga"));
  for (const char* name : {"random.cr2", "zero.nef", "photo.tga", "missing.cr2"}) {
    SCOPED_TRACE(name);
    const ImageInfo info = facts(dir.file(name));
    expectUnreadable(info, 0);
    const ProfileInfo profile = profileOf(dir.file(name));
    EXPECT_EQ(profile.status, 0);
    EXPECT_TRUE(nameOf(profile).empty());
  }
}

}  // namespace
