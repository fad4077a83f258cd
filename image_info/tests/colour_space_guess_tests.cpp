// The colour-space guess from exiftool's tags, for RGB pictures without a profile.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include <opencv2/imgcodecs.hpp>

#include "fixtures.h"
#include "image_info.h"

namespace {

namespace fs = std::filesystem;
namespace pf = photoline::image_info;
using namespace photoline::image_info::fixtures;

// The tag names alone decide: ColorSpace with InteropIndex gives sRGB, and WhitePoint,
// PrimaryChromaticities and Gamma on top of those two give Adobe RGB. Without InteropIndex there
// is no name, even with the other four present.
TEST(ColorSpaceGuess, RulesOnCapturedOutput) {
  const struct {
    const char* name;
    const char* captured;
    const char* guess;
  } cases[] = {
      {"colour space and interop index", kSrgbAnswer, "sRGB IEC61966-2.1"},
      {"all five tags", kAdobeAnswer, "Adobe RGB (1998)"},
      {"all five, any case, several on one line",
       "COLORSPACE interopINDEX\nwhitepoint\nPrimaryChromaticities GAMMA", "Adobe RGB (1998)"},
      {"no interop index", "[EXIF] ColorSpace: sRGB\n[EXIF] WhitePoint: 1\n[EXIF] PrimaryChromaticities: 1\nGamma",
       ""},
      {"white point, primaries and gamma only", "WhitePoint\nPrimaryChromaticities\nGamma\n", ""},
      {"MediaWhitePoint counts as a white point",
       "[EXIF] ColorSpace: 1\n[EXIF] InteropIndex: R98\n[ICC_Profile] MediaWhitePoint: 0.9 1 1.1\n"
       "PrimaryChromaticities\nGamma\n",
       "Adobe RGB (1998)"},
      {"values never matter", "[EXIF] ColorSpace: Adobe RGB\n[EXIF] InteropIndex: Adobe RGB\n", "sRGB IEC61966-2.1"},
      {"empty", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The guess prints a line for each line it reads, so that output is caught and dropped. The
    // comparison waits until the capture has ended, or a failure message would be swallowed with
    // it.
    testing::internal::CaptureStdout();
    const std::string guess = pf::guessFromExiftoolOutput(c.captured);
    std::fflush(stdout);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(guess, c.guess);
  }
}

// An empty line in the middle still prints, with length 0, and the last line counts without a line
// feed, but empty input prints nothing at all.
TEST(ColorSpaceGuess, PrintsOneDebugLinePerOutputLine) {
  testing::internal::CaptureStdout();
  pf::guessFromExiftoolOutput("[EXIF] ColorSpace: sRGB\n\nlast without line feed");
  std::fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "LINE-> [EXIF] ColorSpace: sRGB  length: 23\n"
            "LINE->   length: 0\n"
            "LINE-> last without line feed  length: 22\n");
  testing::internal::CaptureStdout();
  pf::guessFromExiftoolOutput("");
  std::fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(ColorSpaceGuess, CapturesStandardOutputThroughARemovedTemporaryFile) {
  ScratchDir tmp;
  std::string captured, missing;
  {
    // TMPDIR points at a directory of the test's own, so a temporary file left behind by either
    // run makes the is_empty check fail.
    photoline::testkit::ScopedEnv tmpdir("TMPDIR", tmp.path());
    // The doubled backslash hands printf a backslash and an n, which printf itself turns into a
    // line feed.
    captured = pf::runAndCapture({"printf", "one\\ntwo"});
    missing = pf::runAndCapture({"photoline-no-such-program"});
  }
  const bool empty = fs::is_empty(tmp.path());
  EXPECT_EQ(captured, "one\ntwo");
  EXPECT_EQ(missing, "");
  EXPECT_TRUE(empty);
}

TEST(ColorSpaceGuess, ExiftoolMissingOrSilentGivesNoName) {
  ScratchDir dir;
  ASSERT_TRUE(cv::imwrite(dir.file("rgb.bmp"), gradient(4, 4, CV_8UC3)));
  ImageInfo info;
  {
    photoline::testkit::ScopedEnv path("PATH", dir.path());  // no exiftool here
    info = facts(dir.file("rgb.bmp"));
  }
  // A guess that cannot run must not fail the read: the status stays 0 and just the name is empty.
  EXPECT_EQ(info.status, 0);
  EXPECT_TRUE(nameOf(info.profile).empty());
}

}  // namespace
