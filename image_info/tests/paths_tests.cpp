// Paths: odd characters, leading dashes, lengths and null reach every reader unchanged or are refused.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>

#include "fixtures.h"
#include "image_info.h"
#include "tiff_writer.h"

namespace {

namespace fs = std::filesystem;
namespace pf = photoline::image_info;
using namespace photoline::image_info::fixtures;

// Sends one awkward name down each route by changing only the extension, and checks a fact that is
// known only if the file was opened.
TEST(Paths, SpecialCharactersReachEveryReaderAndExiftoolUnchanged) {
  ScratchDir dir;
  const std::string odd = "blank 'single' \"double\" $HOME ; * \u00e9t\u00e9 \u5199\u771f";
  const cv::Mat rgb = gradient(11, 5, CV_8UC3);
  writeBytes(dir.file(odd + ".png"), withPngChunk(encode(".png", rgb), "tEXt", {'A', 0, 'b'}));  // may hold tags
  writeBytes(dir.file(odd + ".jpg"), bytesOf(samplePath("rocket.jpg")));
  writeBytes(dir.file(odd + ".cr2"), makeDng(40, 30, false, iccProfile()));  // LibRaw wants 22 pixels a side
  writeBytes(dir.file(odd + ".dng"), makeDng(20, 10, true));
  writeBytes(dir.file(odd + ".bmp"), encode(".bmp", rgb));

  FakeExiftool exiftool;
  exiftool.answer(kSrgbAnswer);
  EXPECT_EQ(facts(dir.file(odd + ".png")).width, 11);
  // The path is the last argument and arrives as one string, with its spaces and quotes intact.
  EXPECT_EQ(exiftool.args().back(), dir.file(odd + ".png"));
  // The fake would answer sRGB, so Adobe RGB shows that the name came from the profile inside the
  // file.
  EXPECT_EQ(nameOf(facts(dir.file(odd + ".jpg")).profile), u"Adobe RGB (1998)");
  EXPECT_EQ(facts(dir.file(odd + ".cr2")).width, 40);
  // On the raw route status 1 means that an embedded profile was found.
  EXPECT_EQ(profileOf(dir.file(odd + ".cr2")).status, 1);
  EXPECT_EQ(facts(dir.file(odd + ".dng")).width, 20);
  const ImageInfo bmp = facts(dir.file(odd + ".bmp"));
  EXPECT_EQ(bmp.width, 11);
  EXPECT_EQ(nameOf(bmp.profile), u"sRGB IEC61966-2.1");
  EXPECT_EQ(exiftool.args().back(), dir.file(odd + ".bmp"));
}

TEST(Paths, RealExiftoolReadsAnOddlyNamedFile) {
  ScratchDir dir;
  const std::string path = dir.file("a b 'c' \"d\" \u00e9.jpg");
  writeBytes(path, bytesOf(samplePath("text_defocus.jpg")));
  // The photo has EXIF colour tags but no ICC profile, so this name appears only if exiftool
  // opened the oddly named file.
  EXPECT_EQ(nameOf(facts(path).profile), u"sRGB IEC61966-2.1");
}

// A relative name that starts with a dash is passed with "./" in front, so exiftool takes it as a
// file; "-ver" would otherwise be its version option. An absolute path starts with a slash and
// stays as it is.
TEST(Paths, LeadingDashIsNeverAnOption) {
  ScratchDir dir;
  ASSERT_TRUE(cv::imwrite(dir.file("-ver.bmp"), gradient(4, 4, CV_8UC3)));
  writeBytes(dir.file("-x.jpg"), bytesOf(samplePath("text_defocus.jpg")));
  const fs::path here = fs::current_path();
  // The bare names start with a dash only when used from inside the folder. Results are kept in
  // variables and checked after the folder is restored, so a failed check cannot leave later tests
  // here.
  fs::current_path(dir.path());
  ImageInfo real, fake;
  std::vector<std::string> args;
  real = facts("-x.jpg");  // the real exiftool reads the file
  {
    FakeExiftool exiftool;
    fake = facts("-ver.bmp");
    // Copied while the fake still exists, since the checks come after its scope ends.
    args = exiftool.args();
  }
  fs::current_path(here);
  EXPECT_EQ(nameOf(real.profile), u"sRGB IEC61966-2.1");
  EXPECT_EQ(fake.width, 4);
  // Calling back() on an empty vector is undefined, so the test stops here if exiftool was not
  // run.
  ASSERT_FALSE(args.empty());
  EXPECT_EQ(args.back(), "./-ver.bmp");
  EXPECT_EQ(pf::exiftoolArguments("/abs/-x.jpg").back(), "/abs/-x.jpg");
}

TEST(Paths, PathsLongerThanTheBufferAreRefusedNotCut) {
  ScratchDir dir;
  // 259 bytes fit with the terminator; one more does not. The file named by
  // the cut path exists, so a truncated path would be read.
  const std::string base = dir.path() + "/";
  // The 4 is the length of ".png": a 20-byte base gets 235 letters, and 20 + 235 + 4 = 259. The
  // base must not exceed 255 bytes, or the unsigned subtraction wraps round.
  const std::string fits = base + std::string(259 - base.size() - 4, 'f') + ".png";
  const std::string tooLong = base + std::string(260 - base.size() - 4, 'g') + ".png";
  ASSERT_EQ(fits.size(), 259u);
  ASSERT_EQ(tooLong.size(), 260u);
  writeBytes(fits, encode(".png", gradient(3, 2, CV_8UC4)));
  // The file with the long name exists and is a good PNG, so status 5 below can only come from the
  // length of its path.
  writeBytes(tooLong, encode(".png", gradient(3, 2, CV_8UC4)));
  writeBytes(tooLong.substr(0, 259), encode(".png", gradient(3, 2, CV_8UC4)));
  EXPECT_EQ(facts(fits).width, 3);
  testing::internal::CaptureStdout();
  const ImageInfo refused = facts(tooLong);
  std::fflush(stdout);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(refused.status, 5);
  // The width keeps its starting value of -1, unlike the null path below, which ends with 0.
  EXPECT_EQ(refused.width, -1);
}

TEST(Paths, NullPath) {
  testing::internal::CaptureStdout();
  // Calls the exports directly with a null pointer. The two disagree on purpose of route: facts
  // report status 5, while the profile lookup reports 0 with nothing found, as for a raw file that
  // LibRaw cannot open.
  const ImageInfo info = GetPictureFacts(nullptr);
  const ProfileInfo profile = ProfileName(nullptr);
  std::fflush(stdout);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(info.width, 0);  // no extension: the raw route, which cannot open it
  EXPECT_EQ(info.status, 5);
  EXPECT_EQ(profile.status, 0);
}

}  // namespace
