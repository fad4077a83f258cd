// The IntricacyGauge export end to end.
#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "IntricacyGauge/IntricacyGauge.h"
#include "fixtures.h"
#include "test_support.h"

namespace {

// What one call gives back: its return code, the score variable afterwards and the text it wrote
// to stdout.
struct GaugeRun {
  int result;
  int score;
  std::string printed;
};

// The score goes in by reference holding a marker value, so a test can tell a call that wrote no
// score from one that did.
GaugeRun gauge(const cv::Mat& image, int initial = 12345) {
  GaugeRun run{0, initial, {}};
  testing::internal::CaptureStdout();
  run.result = IntricacyGauge(image, run.score);
  run.printed = testing::internal::GetCapturedStdout();
  return run;
}

// The search resumes one character after each match, so overlapping matches count too.
int count(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

}  // namespace

TEST(IntricacyGauge, EmptyImageGivesTwoAndMinusOne) {
  // No data at all, no rows, and no columns.
  for (const cv::Mat& empty : {cv::Mat(), cv::Mat(0, 10, CV_8UC3), cv::Mat(10, 0, CV_8UC3)}) {
    const GaugeRun run = gauge(empty);
    EXPECT_EQ(run.result, 2);
    EXPECT_EQ(run.score, -1);
    EXPECT_EQ(run.printed, "");
  }
}

TEST(IntricacyGauge, NoForegroundLeavesTheScoreUntouched) {
  // 0.114 * 200 + 0.587 * 210 + 0.299 * 220 = 211.85, which rounds to 212.
  const GaugeRun plain = gauge(cv::Mat(300, 400, CV_8UC3, cv::Scalar(200, 210, 220)));  // grey 212
  EXPECT_EQ(plain.result, 0);
  EXPECT_EQ(plain.score, 12345);
  // Nothing separates the last mean from the first flag: "212tl" is the expected text.
  EXPECT_EQ(plain.printed, "tl 212  tr 212  bl 212 br 212tl 1  tr 1  bl 1 br 1");
}

TEST(IntricacyGauge, ScoresADrawnRectangleAndPrintsItsDiagnostics) {
  const cv::Mat photo = photoline::complexity::fixtures::drawnRectangle();
  const cv::Mat before = photo.clone();
  const GaugeRun run = gauge(photo);
  EXPECT_EQ(run.result, 0);
  // Four right angles on strong edges; the dilated outline's rounded corners
  // may each split into two vertices.
  EXPECT_GE(run.score, 4);
  EXPECT_LE(run.score, 10);
  // The comparison yields three channels, and countNonZero takes only one, hence the reshape.
  EXPECT_EQ(cv::countNonZero(cv::Mat(photo != before).reshape(1)), 0);  // the caller's pixels are untouched

  // rfind from position 0 can match only at the very start, so this is a prefix test.
  EXPECT_EQ(run.printed.rfind("tl 240  tr 240  bl 240 br 240tl 1  tr 1  bl 1 br 1\n Thress ", 0), 0u) << run.printed;
  EXPECT_EQ(count(run.printed, "\n Thress "), 3);  // once per colour channel
  EXPECT_EQ(count(run.printed, " Data goc 1 "), 3);
}

// The two pictures differ only inside the gap, so any difference in score comes from there.
TEST(IntricacyGauge, HandleGapAddsCorners) {
  const GaugeRun withGap = gauge(photoline::complexity::fixtures::handbag(true));
  const GaugeRun filled = gauge(photoline::complexity::fixtures::handbag(false));
  ASSERT_EQ(withGap.result, 0);
  ASSERT_EQ(filled.result, 0);
  EXPECT_GE(filled.score, 4);
  // The hole has four corners of its own, all on strong edges.
  EXPECT_GE(withGap.score, filled.score + 4);
}

TEST(IntricacyGauge, LargePhotosAreReducedToEightHundred) {
  const cv::Mat big = photoline::complexity::fixtures::drawnRectangle(1200, 1600);
  cv::Mat reduced;
  // Halves 1600 x 1200. Equal printed text below also requires the same interpolation, since the
  // diagnostics depend on pixel values.
  cv::resize(big, reduced, cv::Size(800, 600), 0, 0, cv::INTER_LINEAR);
  const GaugeRun a = gauge(big);
  const GaugeRun b = gauge(reduced);
  EXPECT_EQ(a.result, 0);
  EXPECT_EQ(a.score, b.score);
  EXPECT_EQ(a.printed, b.printed);
}

TEST(IntricacyGauge, TinyAndThinPicturesAreSafe) {
  for (const cv::Size size : {cv::Size(1, 1), cv::Size(2, 2), cv::Size(1, 60), cv::Size(60, 1), cv::Size(29, 29),
                              cv::Size(30, 12), cv::Size(45, 45)}) {
    cv::Mat img(size, CV_8UC3, cv::Scalar(250, 250, 250));
    // Pictures of 10 pixels or less on a side stay blank; 45 x 45 gets a 15 x 15 dark square at
    // (15, 15).
    if (size.width > 10 && size.height > 10)
      cv::rectangle(img, cv::Rect(size.width / 3, size.height / 3, size.width / 3, size.height / 3),
                    cv::Scalar(20, 20, 20), cv::FILLED);
    const GaugeRun run = gauge(img);
    EXPECT_EQ(run.result, 0) << size;
    // Either no outline was scored and the marker survives, or the score is at least 1.
    EXPECT_TRUE(run.score == 12345 || run.score >= 1) << size;
  }
}

TEST(IntricacyGauge, ProductPhotograph) {
  const cv::Mat photo = cv::imread(photoline::testkit::samplePath("go-turns-two-280x360.jpeg"), cv::IMREAD_COLOR);
  ASSERT_FALSE(photo.empty());
  const GaugeRun run = gauge(photo);
  EXPECT_EQ(run.result, 0);
  EXPECT_GE(run.score, 1);
  // The marker itself would pass the check for at least 1, so it is ruled out separately.
  EXPECT_NE(run.score, 12345);
}
