/*
 * Tests the reduction factor and margin scaling directly, and getBgInfo end to end on image files
 * written to a scratch directory. Those tests pass a path to report(), which returns the resulting
 * struct together with the text printed during the call, so both can be compared. Inputs that end
 * early share one set of expected values, while graded pictures have their colour, grade and
 * margins checked in pixels of the original.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "SurroundScore/SurroundScore.h"
#include "background_grading.h"
#include "common/paths.h"
#include "test_support.h"

using photoline::testkit::ScratchDir;

namespace {

struct Report {
  BgGraderInfo info;
  std::string printed;
};

// The call needs a mutable wide buffer, so the converted path lives in a local that outlasts it.
// The flush comes while stdout is still redirected, so buffered text lands in this capture.
Report report(const std::string& path) {
  std::wstring wide = photoline::widenPath(path);
  testing::internal::CaptureStdout();
  Report r{getBgInfo(wide.data()), ""};
  std::fflush(stdout);
  r.printed = testing::internal::GetCapturedStdout();
  return r;
}

void expectEarlyValues(const BgGraderInfo& i) {
  EXPECT_EQ(i.found, 0);
  EXPECT_EQ(i.transparent, 0);
  EXPECT_EQ(i.red, -1);
  EXPECT_EQ(i.green, -1);
  EXPECT_EQ(i.blue, -1);
  EXPECT_EQ(i.varianceRed, -1.0);
  EXPECT_EQ(i.varianceGreen, -1.0);
  EXPECT_EQ(i.varianceBlue, -1.0);
  EXPECT_EQ(i.grade, -1);
  EXPECT_EQ(i.top, -1);
  EXPECT_EQ(i.bottom, -1);
  EXPECT_EQ(i.left, -1);
  EXPECT_EQ(i.right, -1);
}

}  // namespace

TEST(ReductionFactor, AboutFiveHundredOnTheLongerSide) {
  struct Case {
    int w, h;
    float factor;
  };
  // 480 x 3000 is still reduced because only one side is below 500, while 150 x 3000 and 3000 x
  // 199 fall under the 200 limit; a side of exactly 200 keeps its factor. 499 x 499 would
  // otherwise give 0.998 and enlarge the picture.
  for (const Case& c : {Case{1200, 800, 2.4f}, Case{800, 1200, 2.4f}, Case{480, 3000, 6.0f}, Case{150, 3000, 1.0f},
                        Case{3000, 199, 1.0f}, Case{499, 499, 1.0f}, Case{500, 300, 1.0f}, Case{1000, 200, 2.0f}}) {
    // Exact comparison works because a single-precision 1200 / 500 rounds to the same float as the
    // literal 2.4f.
    EXPECT_EQ(photoline::background_grading::reductionFactor(c.w, c.h), c.factor) << c.w << " x " << c.h;
  }
  EXPECT_EQ(photoline::background_grading::scaleMargin(10, 2.4f), 24);
  EXPECT_EQ(photoline::background_grading::scaleMargin(51, 2.4f), 122);  // 122.4, truncated
  EXPECT_EQ(photoline::background_grading::scaleMargin(0, 2.4f), 0);
  // The -1 marker must bypass the scaling: -2.4 would truncate to -2 and no longer read as unset.
  EXPECT_EQ(photoline::background_grading::scaleMargin(-1, 2.4f), -1);
}

TEST(GetBgInfo, EarlyExitsPrintAndKeepTheEarlyValues) {
  ScratchDir dir;
  cv::imwrite(dir.file("narrow.png"), cv::Mat(400, 90, CV_8UC3, cv::Scalar::all(255)));
  cv::imwrite(dir.file("tiny.png"), cv::Mat(31, 31, CV_8UC3, cv::Scalar::all(255)));
  std::ofstream(dir.file("empty.jpg")).flush();
  std::ofstream(dir.file("text.png")) << "no picture here";
  cv::Mat noise(400, 500, CV_8UC3);
  cv::randu(noise, 0, 256);
  cv::imwrite(dir.file("whole.jpg"), noise);
  const std::string bytes = photoline::testkit::readFile(dir.file("whole.jpg"));
  // Noise compresses poorly, so half the bytes still hold the header and part of the pixel data.
  // The temporary stream closes at the end of the statement, so the file is complete before it is
  // read.
  std::ofstream(dir.file("cut.jpg"), std::ios::binary) << bytes.substr(0, bytes.size() / 2);

  struct Case {
    const char* file;
    const char* printed;
  };
  // missing.png is never written, so it covers a path without a file.
  for (const Case& c : {Case{"narrow.png", "\nImage is small"}, Case{"tiny.png", "\nImage is small"},
                        Case{"missing.png", "\nImage is error"}, Case{"empty.jpg", "\nImage is error"},
                        Case{"text.png", "\nImage is error"}, Case{"cut.jpg", "\nImage is error"}}) {
    SCOPED_TRACE(c.file);
    const Report r = report(dir.file(c.file));
    EXPECT_EQ(r.printed, c.printed);
    expectEarlyValues(r.info);
  }
  testing::internal::CaptureStdout();
  // report() always passes a real buffer, so the null path needs its own capture.
  const BgGraderInfo none = getBgInfo(nullptr);
  std::fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "\nImage is error");
  expectEarlyValues(none);
}

// A 1200 x 800 product photo is graded at 500 x 333 (factor 2.4; a reduced row
// spans 2.4024 source rows). The product spans rows 24..600 and columns
// 120..1079: on the reduced picture its first row is 10 and first column 50
// (24 and 120 again), its last row 249 (84 from the bottom edge, counting the
// edge row as 1: 201) and its last column 449 (51 from the right edge: 122).
TEST(GetBgInfo, MarginsOnLightAndDarkBackgrounds) {
  struct Case {
    const char* name;
    cv::Scalar background, product;  // B, G, R
    int level;
  };
  ScratchDir dir;
  for (const Case& c : {Case{"white", cv::Scalar::all(255), cv::Scalar(160, 90, 30), 255},
                        Case{"black", cv::Scalar::all(10), cv::Scalar(180, 200, 220), 10}}) {
    SCOPED_TRACE(c.name);
    cv::Mat img(800, 1200, CV_8UC3, c.background);
    cv::rectangle(img, cv::Rect(120, 24, 960, 577), c.product, cv::FILLED);
    const std::string path = dir.file(std::string(c.name) + ".png");
    ASSERT_TRUE(cv::imwrite(path, img));
    const Report r = report(path);
    EXPECT_EQ(r.printed, "");
    const BgGraderInfo& i = r.info;
    ASSERT_EQ(i.found, 1);
    EXPECT_EQ(i.transparent, 0);
    EXPECT_EQ(i.red, c.level);
    EXPECT_EQ(i.blue, c.level);
    EXPECT_EQ(i.grade, 100);
    EXPECT_EQ(i.top, 24);
    EXPECT_EQ(i.left, 120);
    // 84 * 2.4 = 201.6 and 51 * 2.4 = 122.4 lose their fractions. Counted on the original the
    // distances are 200 and 121, so measuring on the reduced picture costs a pixel here.
    EXPECT_EQ(i.bottom, 201);
    EXPECT_EQ(i.right, 122);
  }
}

TEST(GetBgInfo, TransparentCutOutAndNoBackground) {
  ScratchDir dir;
  // A cut-out: see-through all round, graded on white.
  cv::Mat cut(400, 500, CV_8UC4, cv::Scalar(0, 0, 0, 0));
  cv::rectangle(cut, cv::Rect(170, 100, 160, 200), cv::Scalar(30, 90, 160, 255), cv::FILLED);
  ASSERT_TRUE(cv::imwrite(dir.file("cut.png"), cut));
  const Report t = report(dir.file("cut.png"));
  EXPECT_EQ(t.info.found, 1);
  EXPECT_EQ(t.info.transparent, 1);
  // The see-through pixels are stored as black, so 255 shows that white replaced them before
  // grading.
  EXPECT_EQ(t.info.red, 255);
  // A 500 x 400 picture has factor 1, so this is the rectangle's own first row.
  EXPECT_EQ(t.info.top, 100);

  // Noise all over: no background, the margins stay -1 but the flag is set.
  cv::Mat noise(400, 500, CV_8UC4);
  // The upper bound is exclusive, giving bytes 0..255, and alpha is random too.
  cv::randu(noise, 0, 256);
  ASSERT_TRUE(cv::imwrite(dir.file("noise.png"), noise));
  const Report n = report(dir.file("noise.png"));
  EXPECT_EQ(n.printed, "");
  EXPECT_EQ(n.info.found, 0);
  // Unlike the early exits, this path sets the flag, so expectEarlyValues() would not fit here.
  EXPECT_EQ(n.info.transparent, 1);
  EXPECT_EQ(n.info.grade, -1);
  EXPECT_EQ(n.info.top, -1);
  EXPECT_EQ(n.info.right, -1);
}
