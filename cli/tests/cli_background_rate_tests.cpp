/*
 * Runs the background-rate command on small drawn PNG files and compares its JSON with rates
 * counted from the drawing. Each test owns a scratch folder, writes its picture there, hands the
 * path to runCli and looks at the exit code, the raw output or the parsed JSON. The tests exist
 * only in builds that define PHOTOLINE_HAS_ReadyScan.
 */
#ifdef PHOTOLINE_HAS_ReadyScan
#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>

#include "cli_test_support.h"

using photoline::testkit::runCli;
using photoline::testkit::ScratchDir;

namespace {

// 10 x 10: the frame holds 75 pixels; rows 0..2 (30 of them) in a second colour.
std::string drawFramePhoto(const ScratchDir& dir, const std::string& name, const cv::Mat& image) {
  const std::string path = dir.file(name);
  cv::imwrite(path, image);
  return path;
}

// The two colours differ by 2 in a single channel, so a tolerance of 1 keeps them apart and 3
// merges them. Rows 3..9 supply the other 45 frame pixels.
cv::Mat twoColorImage() {
  cv::Mat img(10, 10, CV_8UC3, cv::Scalar(100, 50, 52));
  img.rowRange(0, 3).setTo(cv::Scalar(100, 50, 50));
  return img;
}

// Narrowed to float so that exact comparison with a value such as static_cast<float>(45.0 / 75.0)
// holds, although the JSON number is read as a double.
float rateOf(const photoline::Json& j) { return static_cast<float>(j["rate"].get<double>()); }

TEST(CliBackgroundRate, FoundAndDefinedColor) {
  ScratchDir dir;
  const std::string path = drawFramePhoto(dir, "two.png", twoColorImage());

  const auto found = runCli({"background-rate", path});
  ASSERT_EQ(found.exitCode, 0) << found.err;
  auto j = found.json();
  EXPECT_EQ(j["result"].get<long long>(), 0);
  EXPECT_TRUE(j["setParams"].get<bool>());
  EXPECT_EQ(rateOf(j), static_cast<float>(45.0 / 75.0));
  EXPECT_EQ(j["R"].get<long long>(), 100);
  EXPECT_EQ(j["G"].get<long long>(), 50);
  EXPECT_EQ(j["B"].get<long long>(), 52);
  EXPECT_FALSE(j["isTrans"].get<bool>());

  j = runCli({"background-rate", path, "--tolerance", "3"}).json();
  EXPECT_EQ(rateOf(j), 1.0f);

  // Tolerance 1 does not bridge the difference of 2, so only the 30 pixels of rows 0..2 match.
  j = runCli({"background-rate", path, "--color", "100,50,50", "--tolerance", "1"}).json();
  EXPECT_EQ(rateOf(j), static_cast<float>(30.0 / 75.0));
  EXPECT_EQ(j["B"].get<long long>(), 50);

  // A colour outside 0..255 and a tolerance outside 0..5 are usage errors, never handed on.
  for (const char* option : {"--color=300,50,50", "--tolerance=6"}) {
    const auto refused = runCli({"background-rate", path, option});
    EXPECT_EQ(refused.exitCode, 2) << option;
    EXPECT_TRUE(refused.out.empty()) << refused.out;
  }
}

TEST(CliBackgroundRate, AlphaAndGreyReachTheLibraryUnchanged) {
  ScratchDir dir;
  cv::Mat rgba(20, 20, CV_8UC4, cv::Scalar(40, 40, 40, 255));
  rgba.rowRange(0, 2).setTo(cv::Scalar(0, 0, 0, 0));  // 40 of 400 pixels transparent: white
  auto j = runCli({"background-rate", drawFramePhoto(dir, "alpha.png", rgba), "--color", "255,255,255"}).json();
  EXPECT_TRUE(j["isTrans"].get<bool>());
  // Rows 0 and 1 lie wholly in the frame, which holds 279 of the 400 pixels at this size.
  EXPECT_EQ(rateOf(j), static_cast<float>(40.0 / 279.0));

  cv::Mat grey(10, 10, CV_8UC1, cv::Scalar(77));
  j = runCli({"background-rate", drawFramePhoto(dir, "grey.png", grey)}).json();
  EXPECT_EQ(rateOf(j), 1.0f);
  EXPECT_EQ(j["G"].get<long long>(), 77);
}

TEST(CliBackgroundRate, BadColorAndTolerance) {
  ScratchDir dir;
  const std::string path = drawFramePhoto(dir, "two.png", twoColorImage());
  // The photo is readable, so exit 2 can only come from the options: a colour needs exactly three
  // parts.
  EXPECT_EQ(runCli({"background-rate", path, "--color", "1,2"}).exitCode, 2);
  EXPECT_EQ(runCli({"background-rate", path, "--color", "1,2,3,4"}).exitCode, 2);
  EXPECT_EQ(runCli({"background-rate", path, "--tolerance", "x"}).exitCode, 2);
}

}  // namespace
#endif  // PHOTOLINE_HAS_ReadyScan
