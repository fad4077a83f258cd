/*
 * Runs the downsize command with each method and with bad input, checking the exit code, the
 * result number in the JSON and the size of the written picture. The exit code alone does not tell
 * success: a refusal, or an unreadable input under the file method, exits 0 and shows only in the
 * result. Success itself is 1 or 0 depending on the method.
 */
#ifdef PHOTOLINE_HAS_Downsizer
#include <gtest/gtest.h>

#include <filesystem>

#include <opencv2/imgcodecs.hpp>

#include "cli_test_support.h"

using photoline::testkit::runCli;
using photoline::testkit::ScratchDir;

namespace {

TEST(CliDownsize, EachMethodWritesItsResult) {
  ScratchDir dir;
  cv::Mat img(400, 600, CV_8UC3);
  cv::RNG(1).fill(img, cv::RNG::UNIFORM, 0, 256);
  const std::string in = dir.file("in.png");
  cv::imwrite(in, img);
  struct Case {
    const char* method;
    int result;
    cv::Size size;
  };
  // The input is 600 x 400, and 249 x 166 keeps its 3:2 shape exactly within the limit of 250.
  const Case cases[] = {{"area", 1, {249, 166}}, {"block", 1, {249, 166}}, {"file", 0, {249, 166}}};
  for (const Case& c : cases) {
    const std::string out = dir.file(std::string(c.method) + ".png");
    const auto run = runCli({"downsize", in, out, "--max-side", "250", "--method", c.method});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.json()["result"].get<long long>(), c.result) << c.method;
    EXPECT_EQ(cv::imread(out).size(), c.size) << c.method;
  }
  // The default is area resampling.
  const auto run = runCli({"downsize", in, dir.file("d.png"), "--max-side", "300"});
  // Halving 600 x 400 is exact, so the limit of 300 is met in full.
  EXPECT_EQ(run.json()["result"].get<long long>(), 1);
  EXPECT_EQ(cv::imread(dir.file("d.png")).size(), cv::Size(300, 200));
}

TEST(CliDownsize, RefusalsAndErrors) {
  ScratchDir dir;
  const std::string in = dir.file("in.png");
  cv::imwrite(in, cv::Mat(40, 60, CV_8UC3, cv::Scalar(1, 2, 3)));
  const std::string out = dir.file("out.png");

  // A limit of 120 would enlarge the 60 x 40 input, so the command declines with -2 and writes
  // nothing.
  const auto refused = runCli({"downsize", "--verbose", in, out, "--max-side", "120"});
  EXPECT_EQ(refused.exitCode, 0);
  EXPECT_EQ(refused.json()["result"].get<long long>(), -2);
  EXPECT_NE(refused.err.find("Only support for downsampling"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(out));

  const auto unreadable = runCli({"downsize", dir.file("missing.png"), out, "--max-side", "10", "--method", "file"});
  EXPECT_EQ(unreadable.exitCode, 0);
  EXPECT_EQ(unreadable.json()["result"].get<long long>(), 5);
  // The same missing file without --method file is an error with exit code 1.
  EXPECT_EQ(runCli({"downsize", dir.file("missing.png"), out, "--max-side", "10"}).exitCode, 1);

  EXPECT_EQ(runCli({"downsize", in, out}).exitCode, 2);
  EXPECT_EQ(runCli({"downsize", in, out, "--max-side", "10", "--method", "cubic"}).exitCode, 2);
}

}  // namespace
#endif  // PHOTOLINE_HAS_Downsizer
