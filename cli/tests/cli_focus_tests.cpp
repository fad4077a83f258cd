/*
 * Runs the focus command on a sharp sample photo and on an evenly grey one, pinning the grades
 * they must get, 2 and 0.
 */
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
  // One colour everywhere leaves no edges, so nothing in the photo can count as sharp.
  cv::imwrite(flat, cv::Mat(200, 300, CV_8UC3, cv::Scalar(120, 120, 120)));
  EXPECT_EQ(runCli({"focus", flat}).json()["grade"].get<long long>(), 0);
}

#endif
