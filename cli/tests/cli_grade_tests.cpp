/*
 * Grades a drawn product photo whose geometry is known in advance, first alone and then through a
 * batch check, and feeds the same command a file that is no image. The single run's JSON is the
 * reference the batch result is compared with.
 */
#ifdef PHOTOLINE_HAS_SurroundScore
#include <gtest/gtest.h>

#include <fstream>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "cli_test_support.h"

using photoline::testkit::runCli;
using photoline::testkit::ScratchDir;

TEST(Grade, EveryFieldInOrderAndTheSameInABatch) {
  ScratchDir dir;
  cv::Mat img(400, 500, CV_8UC3, cv::Scalar::all(255));
  // The block covers columns 170 to 329 and rows 100 to 299 of a 500 x 400 white photo, so it is
  // centred: 170 pixels are free on the left and right, 100 above and below.
  cv::rectangle(img, cv::Rect(170, 100, 160, 200), cv::Scalar(30, 90, 160), cv::FILLED);
  const std::string path = dir.file("product.png");
  ASSERT_TRUE(cv::imwrite(path, img));

  const auto run = runCli({"grade", path});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const auto json = run.json();
  std::vector<std::string> keys;
  for (const auto& m : json.items()) keys.push_back(m.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"found", "transparent", "red", "green", "blue", "varianceRed",
                                            "varianceGreen", "varianceBlue", "grade", "top", "bottom", "left",
                                            "right"}));
  EXPECT_EQ(json["found"].get<long long>(), 1);
  EXPECT_EQ(json["red"].get<long long>(), 255);
  EXPECT_EQ(json["grade"].get<long long>(), 100);
  EXPECT_EQ(json["top"].get<long long>(), 100);
  EXPECT_EQ(json["left"].get<long long>(), 170);

  const auto batch = runCli({"check", path});
  ASSERT_EQ(batch.exitCode, 0) << batch.err;
  // Comparing the dumped text also catches a changed key order or number format, not only changed
  // values.
  EXPECT_EQ(batch.json()["grade"].dump(), json.dump());
}

TEST(Grade, UndecodablePhoto) {
  ScratchDir dir;
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // program runs.
  std::ofstream(dir.file("broken.png")) << "not an image";
  const auto broken = runCli({"grade", dir.file("broken.png")});
  EXPECT_EQ(broken.exitCode, 1);
  EXPECT_TRUE(broken.json().contains("error"));
}
#endif
