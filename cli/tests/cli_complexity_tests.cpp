/*
 * Checks the complexity command on two drawn pictures, one with a product and one without, and its
 * refusal of a second photo.
 */
#ifdef PHOTOLINE_HAS_IntricacyGauge
#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "cli_test_support.h"

using photoline::testkit::runCli;
using photoline::testkit::ScratchDir;

namespace {

// The rectangle sits in the middle, with 100 pixels of background left and right and 75 above and
// below; its four corners match the least score the test accepts.
std::string drawnProduct(const ScratchDir& dir) {
  cv::Mat img(300, 400, CV_8UC3, cv::Scalar(240, 240, 240));
  cv::rectangle(img, cv::Rect(100, 75, 200, 150), cv::Scalar(60, 40, 150), cv::FILLED);
  const std::string path = dir.file("product.png");
  cv::imwrite(path, img);
  return path;
}

}  // namespace

TEST(CliComplexity, ScoreOfAProductAndNullWithoutOne) {
  ScratchDir dir;
  const auto product = runCli({"complexity", "--verbose", drawnProduct(dir)});
  ASSERT_EQ(product.exitCode, 0) << product.err;
  // Only the JSON line on standard output; the library's diagnostics go elsewhere.
  ASSERT_EQ(product.lines().size(), 1u) << product.out;
  EXPECT_EQ(product.json()["result"].get<long long>(), 0);
  EXPECT_GE(product.json()["cornerScore"].get<long long>(), 4) << product.out;
  EXPECT_NE(product.err.find("Thress"), std::string::npos);

  const std::string plain = dir.file("plain.png");
  cv::imwrite(plain, cv::Mat(200, 300, CV_8UC3, cv::Scalar(120, 130, 140)));
  const auto empty = runCli({"complexity", plain});
  EXPECT_EQ(empty.exitCode, 0) << empty.err;
  // Compared as text: finding no product is still result 0, and the score is null rather than 0.
  EXPECT_EQ(empty.out, "{\"result\": 0, \"cornerScore\": null}\n");
}

TEST(CliComplexity, OnePhotoOnly) {
  // Neither file exists, and an unreadable photo would be exit 1, so 2 shows that the count is
  // refused before reading.
  EXPECT_EQ(runCli({"complexity", "a.png", "b.png"}).exitCode, 2);
}

#endif
