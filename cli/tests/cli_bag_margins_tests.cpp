#ifdef PHOTOLINE_HAS_BagPlacer
#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "cli_test_support.h"

using photoline::testkit::runCli;
using photoline::testkit::ScratchDir;

namespace {

// A 500 x 400 bag on white, body at columns 100..399 and rows 150..349, handle up to row 60;
// with an alpha channel, its surroundings transparent.
std::string writeBag(const ScratchDir& dir, bool alpha) {
  cv::Mat img(400, 500, CV_8UC4, alpha ? cv::Scalar(0, 0, 0, 0) : cv::Scalar(255, 255, 255, 255));
  const cv::Scalar brown(40, 70, 120, 255);
  cv::rectangle(img, cv::Rect(100, 150, 300, 200), brown, cv::FILLED);
  cv::rectangle(img, cv::Rect(180, 60, 140, 91), brown, cv::FILLED);
  cv::rectangle(img, cv::Rect(220, 100, 60, 50), alpha ? cv::Scalar(0, 0, 0, 0) : cv::Scalar(255, 255, 255, 255),
                cv::FILLED);
  const std::string path = dir.file(alpha ? "bag-alpha.png" : "bag.png");
  if (alpha) {
    cv::imwrite(path, img);
  } else {
    cv::Mat bgr;
    cv::cvtColor(img, bgr, cv::COLOR_BGRA2BGR);
    cv::imwrite(path, bgr);
  }
  return path;
}

}  // namespace

TEST(CliBagMargins, DistancesOfADrawnBag) {
  ScratchDir dir;
  const auto run = runCli({"bag-margins", writeBag(dir, false)});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const auto json = run.json();
  EXPECT_EQ(json["result"].get<long long>(), 0);
  EXPECT_NEAR(json["left"].get<long long>(), 100, 1);
  EXPECT_NEAR(json["top"].get<long long>(), 60, 1);
  EXPECT_NEAR(json["right"].get<long long>(), 96, 1);
  EXPECT_NEAR(json["bottom"].get<long long>(), 51, 1);
  // Read unchanged: transparent surroundings count as white, as the library sees them.
  EXPECT_EQ(runCli({"bag-margins", writeBag(dir, true)}).out, run.out);
  EXPECT_EQ(runCli({"bag-margins", writeBag(dir, false), "--margin", "15", "--width", "500"}).out, run.out);
}

TEST(CliBagMargins, MarginWiderThanHalfTheWorkingWidthIsAUsageError) {
  ScratchDir dir;
  // The library would refuse it (result 1, nothing measured): the command says why instead.
  const auto run = runCli({"bag-margins", writeBag(dir, false), "--margin", "16", "--width", "15"});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_TRUE(run.out.empty()) << run.out;
  EXPECT_NE(run.err.find("--margin must be -1 or a whole number from 0 to 7"), std::string::npos) << run.err;
  EXPECT_EQ(runCli({"bag-margins", writeBag(dir, false), "--margin", "7", "--width", "15"}).exitCode, 0);
}

TEST(CliBagMargins, WidthMustBeANumber) {
  ScratchDir dir;
  EXPECT_EQ(runCli({"bag-margins", writeBag(dir, false), "--width", "wide"}).exitCode, 2);
}

#endif
