/*
 * Runs the edges command on a drawn rectangle and checks its two mask files against the sizes and
 * pixel counts in its JSON.
 */
#ifdef PHOTOLINE_HAS_photoline_contours

#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "cli_test_support.h"

using photoline::testkit::runCli;
using photoline::testkit::ScratchDir;

TEST(EdgesCommand, WritesBothMapsAtTheWorkingSizeAndCountsThem) {
  ScratchDir dir;
  cv::Mat photo(1200, 1500, CV_8UC3, cv::Scalar(250, 250, 250));
  // Both corners are included, so this is 701 x 601 pixels. Shrinking 1500 to 1000 scales it by
  // 2/3, to about 467 x 401.
  cv::rectangle(photo, {400, 300}, {1100, 900}, cv::Scalar(30, 60, 180), cv::FILLED);
  const std::string path = dir.file("photo.png");
  ASSERT_TRUE(cv::imwrite(path, photo));
  // Neither folder level exists yet; the command has to create both.
  const std::string out = dir.file("maps/nested");

  const auto run = runCli({"edges", path, out});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const auto j = run.json();
  EXPECT_EQ(j["width"].get<long long>(), 1000);
  EXPECT_EQ(j["height"].get<long long>(), 800);
  const cv::Mat strong = cv::imread(out + "/strongMask.png", cv::IMREAD_UNCHANGED);
  const cv::Mat edges = cv::imread(out + "/edgeMap.png", cv::IMREAD_UNCHANGED);
  // The masks must have one channel, as countNonZero accepts no more.
  ASSERT_EQ(strong.type(), CV_8UC1);
  ASSERT_EQ(edges.type(), CV_8UC1);
  EXPECT_EQ(edges.size(), cv::Size(1000, 800));
  EXPECT_EQ(j["strongPixels"].get<long long>(), cv::countNonZero(strong));
  EXPECT_EQ(j["edgePixels"].get<long long>(), cv::countNonZero(edges));
  // One closed outline of the rectangle, 467 x 401 pixels at the working size.
  EXPECT_NEAR(j["edgePixels"].get<double>(), 2 * (467 + 401) - 4, 20);

  EXPECT_EQ(runCli({"edges", path, dir.file("b"), "--border-mode"}).exitCode, 0);
}

#endif  // PHOTOLINE_HAS_photoline_contours
