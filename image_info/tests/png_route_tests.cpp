// Image facts of PNG files, read from the header by libpng.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "fixtures.h"

namespace {

using namespace photoline::image_info::fixtures;

// Checks the whole record, including the fields this route leaves at -1 because they belong to
// other routes.
TEST(PngRoute, RgbaWithoutProfile) {
  ScratchDir dir;
  writeBytes(dir.file("rgba.png"), encode(".png", gradient(100, 50, CV_8UC4)));
  FakeExiftool exiftool;
  const ImageInfo info = facts(dir.file("rgba.png"));
  EXPECT_EQ(info.width, 100);
  EXPECT_EQ(info.height, 50);
  EXPECT_EQ(info.channels, 4);
  EXPECT_EQ(info.bitDepth, 8);
  // Channels times bit depth: 4 x 8 = 32.
  EXPECT_EQ(info.bitsPerPixel, 32);
  // PNG colour type 6 is RGB with alpha, which is why the image counts as transparent.
  EXPECT_EQ(info.colorType, 6);
  EXPECT_TRUE(info.transparent);
  EXPECT_EQ(info.interlace, 0);
  EXPECT_EQ(info.jpegProbeValue, -1);
  EXPECT_EQ(info.reserved1, -1);
  EXPECT_EQ(info.reserved2, -1);
  EXPECT_EQ(info.profile.status, 0);
  EXPECT_TRUE(nameOf(info.profile).empty());
  EXPECT_EQ(info.status, 0);
  EXPECT_FALSE(exiftool.ran());  // colour type 6: no guess
}

// Bits per pixel follow from channels and bit depth, so three 16-bit channels give 48. Of these
// layouts, only the one with an alpha channel is transparent.
TEST(PngRoute, LayoutsFromTheHeader) {
  const struct {
    int type;
    int channels, bitDepth, bitsPerPixel, colorType;
    bool transparent;
  } cases[] = {
      {CV_8UC1, 1, 8, 8, 0, false},
      {CV_16UC1, 1, 16, 16, 0, false},
      {CV_16UC3, 3, 16, 48, 2, false},
      {CV_16UC4, 4, 16, 64, 6, true},
  };
  ScratchDir dir;
  FakeExiftool exiftool;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    // Each layout overwrites the same file, so a result remembered by path would fail from the
    // second case on.
    writeBytes(dir.file("p.png"), encode(".png", gradient(9, 4, c.type)));
    const ImageInfo info = facts(dir.file("p.png"));
    EXPECT_EQ(info.width, 9);
    EXPECT_EQ(info.height, 4);
    EXPECT_EQ(info.channels, c.channels);
    EXPECT_EQ(info.bitDepth, c.bitDepth);
    EXPECT_EQ(info.bitsPerPixel, c.bitsPerPixel);
    EXPECT_EQ(info.colorType, c.colorType);
    EXPECT_EQ(info.transparent, c.transparent);
    EXPECT_EQ(info.status, 0);
  }
}

// Shows where the two exports part: for the same file, facts takes the name from exiftool's
// answer, while ProfileName leaves it empty.
TEST(PngRoute, RgbWithoutProfileTakesTheGuess) {
  ScratchDir dir;
  // A text chunk: exiftool may find colour tags there.
  writeBytes(dir.file("rgb.png"), withPngChunk(encode(".png", gradient(6, 5, CV_8UC3)), "tEXt", {'A', 0, 'b'}));
  FakeExiftool exiftool;
  // Without a profile in the file, this canned answer is the only source of the sRGB name expected
  // below.
  exiftool.answer(kSrgbAnswer);
  const ImageInfo info = facts(dir.file("rgb.png"));
  EXPECT_EQ(info.colorType, 2);
  EXPECT_EQ(nameOf(info.profile), u"sRGB IEC61966-2.1");
  // ProfileName never guesses.
  EXPECT_TRUE(nameOf(profileOf(dir.file("rgb.png"))).empty());
}

// The fake is given no answer here, so the name must come from the profile inside the file, and
// both exports have to agree on it.
TEST(PngRoute, EmbeddedProfileThroughBothExports) {
  FakeExiftool exiftool;
  const ImageInfo info = facts(samplePath("astronaut.png"));
  EXPECT_EQ(info.status, 0);
  EXPECT_EQ(info.width, 512);
  EXPECT_EQ(info.colorType, 2);
  EXPECT_EQ(nameOf(info.profile), u"sRGB IEC61966-2.1");
  EXPECT_FALSE(exiftool.ran());  // a name already: no guess
  const ProfileInfo profile = profileOf(samplePath("astronaut.png"));
  EXPECT_EQ(profile.status, 0);
  EXPECT_EQ(nameOf(profile), u"sRGB IEC61966-2.1");
}

// These files can be opened but hold no usable PNG header. That separates them from a missing
// file: ProfileName gives status 0 here and 5 when the file cannot be opened.
TEST(PngRoute, UnreadableFiles) {
  ScratchDir dir;
  const Bytes png = bytesOf(samplePath("smarties.png"));
  writeBytes(dir.file("zero.png"), Bytes{});
  // The extension picks the route, so a good JPEG named .png still goes to the PNG reader and is
  // refused.
  writeBytes(dir.file("jpeg.png"), bytesOf(samplePath("rocket.jpg")));
  writeBytes(dir.file("random.png"), Bytes(3000, 0xA7));
  // Twenty bytes hold the 8-byte signature, the 8 bytes of the first chunk's length and type, and
  // the 4-byte width; the cut falls before the height.
  writeBytes(dir.file("cut-in-header.png"), Bytes(png.begin(), png.begin() + 20));
  FakeExiftool exiftool;
  for (const char* name : {"zero.png", "jpeg.png", "random.png", "cut-in-header.png"}) {
    SCOPED_TRACE(name);
    const ImageInfo info = facts(dir.file(name));
    expectUnreadable(info);
    // ProfileName: no profile, but done.
    const ProfileInfo profile = profileOf(dir.file(name));
    EXPECT_EQ(profile.status, 0);
    EXPECT_TRUE(nameOf(profile).empty());
  }
  // An unreadable file must not cost an exiftool run, so the fake is checked after all four names.
  EXPECT_FALSE(exiftool.ran());
}

// Both exports run inside one capture, and each prints the message once. The comparison is exact,
// so changed wording or extra output fails the test.
TEST(PngRoute, MissingFileIsReportedOnStandardOutput) {
  ScratchDir dir;
  testing::internal::CaptureStdout();
  const ImageInfo info = facts(dir.file("missing.png"));
  const ProfileInfo profile = profileOf(dir.file("missing.png"));
  std::fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "_wfopen failed!\n_wfopen failed!\n");
  EXPECT_EQ(info.status, 5);
  // Unlike a file with a bad header, a missing one makes ProfileName report 5 as well.
  EXPECT_EQ(profile.status, 5);
}

}  // namespace
