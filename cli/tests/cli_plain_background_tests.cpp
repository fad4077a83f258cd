/*
 * Draws small images whose background share is known by arithmetic, runs the plain-background
 * command on them and compares score, mask and exit code with the sums. Each test keeps its files
 * in its own scratch folder. The default score is a share of the photo's own pixels, while
 * --legacy divides by an area two pixels wider and higher, so the same picture has two expected
 * values. The tests exist only in builds that define PHOTOLINE_HAS_FlatSurround.
 */
#ifdef PHOTOLINE_HAS_FlatSurround
#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "cli_test_support.h"

using photoline::testkit::runCli;
using photoline::testkit::ScratchDir;

namespace {

// A dark product on white, 75 % background.
cv::Mat productOnWhite() {
  // cv::Mat takes rows first, so this is 200 wide and 100 high. The product covers 100 * 50 = 5000
  // of 20000 pixels and touches no edge.
  cv::Mat image(100, 200, CV_8UC3, cv::Scalar(255, 255, 255));
  cv::rectangle(image, cv::Rect(50, 25, 100, 50), cv::Scalar(60, 60, 60), cv::FILLED);
  return image;
}

}  // namespace

TEST(PlainBackground, ScoreAndMask) {
  ScratchDir dir;
  const std::string photo = dir.file("photo.png"), maskPath = dir.file("mask.png");
  cv::imwrite(photo, productOnWhite());

  const auto run = runCli({"plain-background", photo, "--mask", maskPath});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.json()["score"].get<long long>(), 75);
  const cv::Mat mask = cv::imread(maskPath, cv::IMREAD_UNCHANGED);
  ASSERT_EQ(mask.type(), CV_8UC1);
  // The mask has a one-pixel rim around the 200 x 100 photo, so mask coordinates are shifted by
  // one against the photo's.
  EXPECT_EQ(mask.size(), cv::Size(202, 102));
  // The 15000 background pixels are 255. The next line shows that the rest, rim included, is 0
  // with no value in between.
  EXPECT_EQ(cv::countNonZero(mask == 255), 200 * 100 - 100 * 50);
  EXPECT_EQ(cv::countNonZero(mask == 255) + cv::countNonZero(mask == 0), 202 * 102);

  // The batch reports the same score under its own key.
  const auto batch = runCli({"check", photo});
  ASSERT_EQ(batch.exitCode, 0) << batch.err;
  EXPECT_EQ(batch.json()["plainBackground"]["score"].get<long long>(), 75);
}

// The photo is read unchanged: transparent pixels of any colour are flattened to
// white by the check, where a colour read would see noise.
TEST(PlainBackground, FourChannelPhotoReachesTheCheck) {
  ScratchDir dir;
  cv::Mat bgra(100, 200, CV_8UC4);
  cv::randu(bgra, 0, 256);
  std::vector<cv::Mat> planes;
  cv::split(bgra, planes);
  planes[3].setTo(0);
  cv::merge(planes, bgra);
  bgra(cv::Rect(50, 25, 100, 50)).setTo(cv::Scalar(60, 60, 60, 255));
  const std::string photo = dir.file("cutout.png");
  cv::imwrite(photo, bgra);
  EXPECT_EQ(runCli({"plain-background", photo}).json()["score"].get<long long>(), 75);
  // Legacy counts the same 15000 pixels but divides by 202 * 102 = 20604: 72.8, rounded to 73 by
  // adding 0.5 before the cast.
  EXPECT_EQ(runCli({"plain-background", "--legacy", photo}).json()["score"].get<long long>(),
            static_cast<int>((200 * 100 - 100 * 50) / (202.0 * 102.0) * 100 + 0.5));
}

// Columns alternating between 200 and 201 join at tolerance 1 only; the default is 10.
TEST(PlainBackground, LegacyTolerance) {
  ScratchDir dir;
  cv::Mat image(100, 100, CV_8UC3, cv::Scalar::all(200));
  for (int x = 1; x < 100; x += 2) image.col(x).setTo(cv::Scalar::all(201));
  const std::string photo = dir.file("stripes.png");
  cv::imwrite(photo, image);
  // Even a wholly uniform photo stays below 100 here: 10000 / 10404 gives 96.1, so 96.
  const int whole = static_cast<int>(10000 / (102.0 * 102.0) * 100 + 0.5);
  EXPECT_EQ(runCli({"plain-background", "--legacy", photo}).json()["score"].get<long long>(), whole);
  EXPECT_EQ(runCli({"plain-background", "--legacy", "--tolerance", "0", photo}).json()["score"].get<long long>(), 0);
  EXPECT_EQ(runCli({"plain-background", "--legacy", "--tolerance=255", photo}).exitCode, 0);
  EXPECT_EQ(runCli({"plain-background", "--legacy", "--tolerance=256", photo}).exitCode, 2);  // never wraps to a byte
}

TEST(PlainBackground, Errors) {
  ScratchDir dir;
  const std::string photo = dir.file("photo.png");
  cv::imwrite(photo, productOnWhite());
  struct Case {
    std::vector<std::string> args;
    int exitCode;
  };
  // Exit code 1 stands for a file that cannot be read or written, 2 for a wrong command line.
  // --tolerance needs --legacy, and --mask is refused with it.
  const Case cases[] = {
      {{"plain-background", dir.file("missing.png")}, 1},
      {{"plain-background", photo, "--mask", dir.file("no-such-folder/mask.png")}, 1},
      {{"plain-background", photo, "--tolerance", "5"}, 2},
      {{"plain-background", "--legacy", photo, "--mask", dir.file("mask.png")}, 2},
      {{"plain-background", "--legacy", "--tolerance", "ten", photo}, 2},
      {{"plain-background"}, 2},
  };
  for (const auto& c : cases) {
    const auto run = runCli(c.args);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.args.back() << "\n" << run.err;
    // Only failures with code 1 are required to print a JSON line with an error.
    if (c.exitCode == 1) {
      EXPECT_TRUE(run.json().contains("error")) << run.out;
    }
  }
}
#endif  // PHOTOLINE_HAS_FlatSurround
