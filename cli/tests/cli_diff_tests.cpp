/*
 * Checks the diff command against numbers worked out by hand, against a plain recount of differing
 * pixels, and against the picture that findDifferences returns for the same input. Each test
 * writes two images to a scratch folder, runs the command and reads back its JSON and the picture
 * file. The recount pads both images to a common size, so it follows the same magenta rule as the
 * hand-worked case. Images that cannot be compared are told apart from files that cannot be read:
 * the former give exit code 0 with a non-zero result, the latter exit code 1.
 */
#ifdef PHOTOLINE_HAS_libPairCompare
#include <gtest/gtest.h>

#include <filesystem>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "cli_test_support.h"
#include "libPairCompare/libPairCompare.h"
#include "test_support.h"

using photoline::testkit::runCli;
using photoline::testkit::ScratchDir;

namespace {

TEST(CliDiff, WritesThePictureAndCountsDifferingPixels) {
  ScratchDir dir;
  // 100 x 100 against 120 x 80: 20 x 80 + 100 x 20 + 20 x 20 = 4000 pixels lie outside one image;
  // the corner compares magenta with magenta, so 3600 of them differ, plus 5 changed pixels.
  cv::Mat a(100, 100, CV_8UC3, cv::Scalar(50, 60, 70));
  cv::Mat b(80, 120, CV_8UC3, cv::Scalar(50, 60, 70));
  // Only the third channel changes, 70 to 90, so each of these five pixels differs by 20 and
  // passes the threshold of 5.
  for (int i = 0; i < 5; ++i) b.at<cv::Vec3b>(10 + i, 10) = cv::Vec3b(50, 60, 90);
  b.at<cv::Vec3b>(30, 30) = cv::Vec3b(50, 60, 75);  // 5: not more than the threshold
  cv::imwrite(dir.file("a.png"), a);
  cv::imwrite(dir.file("b.png"), b);
  const auto run = runCli({"diff", dir.file("a.png"), dir.file("b.png"), dir.file("d.png"), "--threshold", "5"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const auto j = run.json();
  EXPECT_EQ(j["result"].get<long long>(), 0);
  EXPECT_EQ(j["width"].get<long long>(), 120);
  EXPECT_EQ(j["height"].get<long long>(), 100);
  EXPECT_EQ(j["differing"].get<long long>(), 3605);
  const cv::Mat picture = cv::imread(dir.file("d.png"), cv::IMREAD_UNCHANGED);
  // Fatal on a mismatch, because the next line reads the last pixel of a 120 x 100 picture.
  ASSERT_EQ(picture.size(), cv::Size(120, 100));
  // The bottom right pixel lies in neither image, so magenta meets magenta and it stays magenta
  // without being counted.
  EXPECT_EQ(picture.at<cv::Vec3b>(99, 119), cv::Vec3b(255, 0, 255));
  // Where the difference is within the threshold the picture shows the second image's pixel: 75
  // here, not the first image's 70.
  EXPECT_EQ(picture.at<cv::Vec3b>(30, 30), cv::Vec3b(50, 60, 75));
}

// A difference in sample depth is an answer, not a failure: exit code 0, result 1, a count of 0
// and no picture file.
TEST(CliDiff, ImagesThatCannotBeComparedWriteNothing) {
  ScratchDir dir;
  cv::imwrite(dir.file("a.png"), cv::Mat(10, 10, CV_8UC3, cv::Scalar::all(1)));
  cv::imwrite(dir.file("deep.png"), cv::Mat(10, 10, CV_16UC3, cv::Scalar::all(1)));  // 16-bit samples
  const auto run = runCli({"diff", dir.file("a.png"), dir.file("deep.png"), dir.file("d.png"), "--threshold", "0"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.json()["result"].get<long long>(), 1);
  EXPECT_EQ(run.json()["differing"].get<long long>(), 0);
  EXPECT_FALSE(std::filesystem::exists(dir.file("d.png")));

  EXPECT_EQ(runCli({"diff", dir.file("a.png"), dir.file("missing.png"), dir.file("d.png"), "--threshold", "0"}).exitCode, 1);
  // Both unreadable: the first one is named, though the two are read at once.
  const auto neither = runCli({"diff", dir.file("gone.png"), dir.file("missing.png"), dir.file("d.png"), "-t", "0"});
  EXPECT_EQ(neither.exitCode, 1);
  EXPECT_NE(neither.out.find("gone.png"), std::string::npos) << neither.out;
  EXPECT_EQ(neither.out.find("missing.png"), std::string::npos) << neither.out;
  // The threshold has no default, so leaving it out is a usage error.
  EXPECT_EQ(runCli({"diff", dir.file("a.png"), dir.file("a.png"), dir.file("d.png")}).exitCode, 2);
}

// The count as first written: pad both images with magenta, subtract, add the
// channels and count the sums above the threshold.
int literalCountDiffering(cv::Mat first, cv::Mat second, int threshold) {
  // Brings every layout to three channels. Images that already have three are returned as another
  // header on the same pixels, which is fine because nothing here writes to them.
  auto toBgr = [](const cv::Mat& m) {
    cv::Mat out;
    if (m.channels() == 1) {
      cv::cvtColor(m, out, cv::COLOR_GRAY2BGR);
    } else if (m.channels() == 4) {
      out.create(m.size(), CV_8UC3);
      for (int y = 0; y < m.rows; ++y)
        for (int x = 0; x < m.cols; ++x) {
          const cv::Vec4b p = m.at<cv::Vec4b>(y, x);
          const float a = p[3];
          // Fully transparent pixels become white whatever colour they hold. Others are scaled by
          // alpha and cut to whole numbers: 200 with alpha 128 gives 100.39, stored as 100.
          for (int c = 0; c < 3; ++c)
            out.at<cv::Vec3b>(y, x)[c] = p[3] == 0 ? 255 : static_cast<uchar>(std::min(255, static_cast<int>(p[c] * (static_cast<double>(a) / 255))));
        }
    } else {
      out = m;
    }
    return out;
  };
  first = toBgr(first);
  second = toBgr(second);
  const int width = std::max(first.cols, second.cols), height = std::max(first.rows, second.rows);
  // Padding goes to the bottom and right only, so both images stay aligned at the top left. Width
  // and height are the larger of the two, so the amounts are never negative.
  auto padded = [&](const cv::Mat& m) {
    cv::Mat out;
    cv::copyMakeBorder(m, out, 0, height - m.rows, 0, width - m.cols, cv::BORDER_CONSTANT, cv::Scalar(255, 0, 255));
    return out;
  };
  cv::Mat d;
  cv::absdiff(padded(first), padded(second), d);
  std::vector<cv::Mat> planes;
  cv::split(d, planes);
  cv::Mat sum;
  // Three channel differences can add up to 765, which 8-bit sums would clip at 255.
  cv::add(planes[0], planes[1], sum, cv::noArray(), CV_16U);
  cv::add(sum, planes[2], sum, cv::noArray(), CV_16U);
  // The comparison is strict, so a sum equal to the threshold does not count.
  return cv::countNonZero(sum > threshold);
}

// Random pairs of several sizes and layouts: the count agrees with the padded
// pass, and the file holds the library's picture as the image writer encodes it.
TEST(CliDiff, CountAgreesWithThePaddedPass) {
  ScratchDir dir;
  // A fixed seed makes a failing pair come back on the next run.
  cv::RNG rng(11);
  struct Case {
    int typeA, typeB, threshold;
  };
  const Case cases[] = {{CV_8UC3, CV_8UC3, 0}, {CV_8UC1, CV_8UC3, 40}, {CV_8UC4, CV_8UC3, 100}, {CV_8UC3, CV_8UC4, 1}};
  for (const Case& c : cases) {
    // The upper bound is exclusive, so sides run from 20 to 89 and row 3, used below, exists.
    cv::Mat a(rng.uniform(20, 90), rng.uniform(20, 90), c.typeA), b(rng.uniform(20, 90), rng.uniform(20, 90), c.typeB);
    rng.fill(a, cv::RNG::UNIFORM, 0, 256);
    rng.fill(b, cv::RNG::UNIFORM, 0, 256);
    if (a.channels() == 4) a.row(3).setTo(cv::Scalar(255, 0, 255, 0));  // transparent rows turn white
    cv::imwrite(dir.file("a.png"), a);
    cv::imwrite(dir.file("b.png"), b);
    const auto run = runCli({"diff", dir.file("a.png"), dir.file("b.png"), dir.file("d.png"), "--threshold",
                             std::to_string(c.threshold)});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // PNG is lossless, so the in-memory images hold the pixels that the command reads.
    EXPECT_EQ(run.json()["differing"].get<long long>(), literalCountDiffering(a, b, c.threshold)) << c.threshold;
    cv::Mat picture;
    ASSERT_EQ(findDifferences(a, b, picture, c.threshold), 0);
    std::vector<uchar> expected;
    ASSERT_TRUE(cv::imencode(".png", picture, expected));
    // Compares encoded bytes, so a change of the command's PNG settings fails here even if the
    // pixels agree.
    EXPECT_EQ(photoline::testkit::readFile(dir.file("d.png")), std::string(expected.begin(), expected.end()));
  }
}

}  // namespace
#endif  // PHOTOLINE_HAS_libPairCompare
