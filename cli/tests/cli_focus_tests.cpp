#ifdef PHOTOLINE_HAS_SharpnessProbe
#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "cli_test_support.h"

using photoline::testkit::runCli;
using photoline::testkit::samplePath;
using photoline::testkit::ScratchDir;

TEST(CliFocus, GradeOfSharpAndFlatPhotos) {
  const auto sharp = runCli({"focus", samplePath("astronaut.png")});
  EXPECT_EQ(sharp.exitCode, 0) << sharp.err;
  EXPECT_EQ(sharp.out, "{\"grade\": 2}\n");

  ScratchDir dir;
  const std::string flat = dir.file("flat.png");
  cv::imwrite(flat, cv::Mat(200, 300, CV_8UC3, cv::Scalar(120, 120, 120)));
  EXPECT_EQ(runCli({"focus", flat}).json()["grade"].asInt(), 0);
}

TEST(CliFocus, UnreadablePhotoAndBadUsage) {
  const auto missing = runCli({"focus", "/nonexistent/photo.jpg"});
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_TRUE(missing.json().has("error"));
  EXPECT_EQ(runCli({"focus"}).exitCode, 2);
}

TEST(CliFocus, BatchCheckUnderItsKey) {
  const auto run = runCli({"check", samplePath("astronaut.png")});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.json()["focus"]["grade"].asInt(), 2) << run.out;
}
#endif
