/*
 * Draws small photos with known pixel levels, runs the exposure command on them and compares the
 * JSON it prints. The single-photo runs come first; a batch run over two of the same scratch files
 * must then agree with them, line by line in the order given.
 */
#ifdef PHOTOLINE_HAS_LightMeter
#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>

#include "cli_test_support.h"

using photoline::testkit::runCli;
using photoline::testkit::ScratchDir;

TEST(CliExposure, LevelsAndRefusedFourChannelPhoto) {
  ScratchDir dir;
  cv::Mat grey(100, 100, CV_8UC1, cv::Scalar(128));
  grey(cv::Rect(0, 0, 50, 1)).setTo(255);  // 50 white pixels: half of 1 %
  cv::imwrite(dir.file("grey.png"), grey);
  cv::imwrite(dir.file("rgba.png"), cv::Mat(20, 20, CV_8UC4, cv::Scalar(0, 0, 0, 255)));
  cv::imwrite(dir.file("black.jpg"), cv::Mat(20, 20, CV_8UC3, cv::Scalar(0, 0, 0)));

  const auto run = runCli({"exposure", dir.file("grey.png")});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "{\"result\": 0, \"over\": 50, \"under\": 0}\n");
  // All 400 pixels are black yet the figure is 100, so it is a share of the photo and not a pixel
  // count.
  EXPECT_EQ(runCli({"exposure", dir.file("black.jpg")}).json()["under"].get<long long>(), 100);
  // Read as stored: four channels are refused and the levels stay untouched.
  const auto rgba = runCli({"exposure", dir.file("rgba.png")});
  // A refusal is still a completed run: the exit code stays 0 and result 1 carries the news.
  EXPECT_EQ(rgba.exitCode, 0);
  EXPECT_EQ(rgba.out, "{\"result\": 1, \"over\": null, \"under\": null}\n");

  const auto batch = runCli({"check", dir.file("rgba.png"), dir.file("grey.png")});
  const auto lines = batch.lines();
  ASSERT_EQ(lines.size(), 2u) << batch.out;
  EXPECT_EQ(lines[0]["exposure"]["result"].get<long long>(), 1);
  EXPECT_EQ(lines[1]["exposure"]["over"].get<long long>(), 50);
}
#endif
