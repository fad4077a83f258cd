/*
 * Runs the border command on a framed, a plain and a single-channel photo and compares its whole
 * output line, so a change in the JSON spacing or key order fails here too.
 */
#ifdef PHOTOLINE_HAS_FrameSense
#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "cli_test_support.h"

using photoline::testkit::runCli;
using photoline::testkit::ScratchDir;

TEST(CliBorder, FramedPlainAndGreyPhotos) {
  ScratchDir dir;
  cv::Mat plain(300, 400, CV_8UC4, cv::Scalar(235, 235, 235, 255));
  cv::Mat frame = plain.clone();
  // The outline is inset by 4% on every side: 16 of 400 columns and 12 of 300 rows, since 399 -
  // 383 = 16 and 299 - 287 = 12.
  cv::rectangle(frame, {16, 12}, {383, 287}, cv::Scalar(30, 30, 30, 255), 2);
  cv::imwrite(dir.file("framed.png"), frame);  // four channels: read as they are
  cv::imwrite(dir.file("plain.png"), plain);
  cv::imwrite(dir.file("grey.png"), cv::Mat(300, 400, CV_8UC1, cv::Scalar(100)));

  const auto framed = runCli({"border", dir.file("framed.png")});
  EXPECT_EQ(framed.exitCode, 0) << framed.err;
  EXPECT_EQ(framed.out, "{\"result\": 0, \"found\": true}\n");
  EXPECT_EQ(runCli({"border", dir.file("plain.png")}).out, "{\"result\": 0, \"found\": false}\n");
  // A grey photo is made colour first: an answer, not an OpenCV error.
  const auto grey = runCli({"border", dir.file("grey.png")});
  EXPECT_EQ(grey.exitCode, 0) << grey.out;
  EXPECT_EQ(grey.out, "{\"result\": 0, \"found\": false}\n");
}
#endif
