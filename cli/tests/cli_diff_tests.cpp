#ifdef PHOTOLINE_HAS_libPairCompare
#include <gtest/gtest.h>

#include <filesystem>

#include <opencv2/imgcodecs.hpp>

#include "cli_test_support.h"

using photoline::testkit::runCli;
using photoline::testkit::ScratchDir;

namespace {

TEST(CliDiff, WritesThePictureAndCountsDifferingPixels) {
  ScratchDir dir;
  // 100 x 100 against 120 x 80: 20 x 80 + 100 x 20 + 20 x 20 = 4000 pixels lie outside one image;
  // the corner compares magenta with magenta, so 3600 of them differ, plus 5 changed pixels.
  cv::Mat a(100, 100, CV_8UC3, cv::Scalar(50, 60, 70));
  cv::Mat b(80, 120, CV_8UC3, cv::Scalar(50, 60, 70));
  for (int i = 0; i < 5; ++i) b.at<cv::Vec3b>(10 + i, 10) = cv::Vec3b(50, 60, 90);
  b.at<cv::Vec3b>(30, 30) = cv::Vec3b(50, 60, 75);  // 5: not more than the threshold
  cv::imwrite(dir.file("a.png"), a);
  cv::imwrite(dir.file("b.png"), b);
  const auto run = runCli({"diff", dir.file("a.png"), dir.file("b.png"), dir.file("d.png"), "--threshold", "5"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const auto j = run.json();
  EXPECT_EQ(j["result"].asInt(), 0);
  EXPECT_EQ(j["width"].asInt(), 120);
  EXPECT_EQ(j["height"].asInt(), 100);
  EXPECT_EQ(j["differing"].asInt(), 3605);
  const cv::Mat picture = cv::imread(dir.file("d.png"), cv::IMREAD_UNCHANGED);
  ASSERT_EQ(picture.size(), cv::Size(120, 100));
  EXPECT_EQ(picture.at<cv::Vec3b>(99, 119), cv::Vec3b(255, 0, 255));
  EXPECT_EQ(picture.at<cv::Vec3b>(30, 30), cv::Vec3b(50, 60, 75));
}

TEST(CliDiff, ImagesThatCannotBeComparedWriteNothing) {
  ScratchDir dir;
  cv::imwrite(dir.file("a.png"), cv::Mat(10, 10, CV_8UC3, cv::Scalar::all(1)));
  cv::imwrite(dir.file("deep.png"), cv::Mat(10, 10, CV_16UC3, cv::Scalar::all(1)));  // 16-bit samples
  const auto run = runCli({"diff", dir.file("a.png"), dir.file("deep.png"), dir.file("d.png"), "--threshold", "0"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.json()["result"].asInt(), 1);
  EXPECT_EQ(run.json()["differing"].asInt(), 0);
  EXPECT_FALSE(std::filesystem::exists(dir.file("d.png")));

  EXPECT_EQ(runCli({"diff", dir.file("a.png"), dir.file("missing.png"), dir.file("d.png"), "--threshold", "0"}).exitCode, 1);
  EXPECT_EQ(runCli({"diff", dir.file("a.png"), dir.file("a.png"), dir.file("d.png")}).exitCode, 2);
}

}  // namespace
#endif  // PHOTOLINE_HAS_libPairCompare
