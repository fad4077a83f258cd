// The older plain-background score by colour-region merging.
#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include "FlatSurround/FlatSurround.h"

namespace {

int legacy(const cv::Mat& image, int tolerance = 10) { return checkFlatSurround_old(image, nullptr, tolerance); }

// A pixel count as a share of the padded picture, rounded as the score is.
int share(long long pixels, int w, int h) {
  return static_cast<int>(static_cast<double>(pixels) / ((w + 2.0) * (h + 2.0)) * 100 + 0.5);
}

// Two regions side by side: `leftWidth` columns of one colour, the rest of another.
cv::Mat halves(int w, int h, int leftWidth, const cv::Scalar& left, const cv::Scalar& right) {
  cv::Mat image(h, w, CV_8UC3, right);
  image.colRange(0, leftWidth).setTo(left);
  return image;
}

}  // namespace

// A white background around a dark product is one family; a black one also takes the
// black frame's 2 (w + h) + 4 pixels through label 0.
TEST(CheckFlatSurroundOld, BackgroundAroundProduct) {
  const cv::Rect product(60, 45, 80, 60);
  cv::Mat white(150, 200, CV_8UC3, cv::Scalar(255, 255, 255));
  cv::rectangle(white, product, cv::Scalar(30, 30, 30), cv::FILLED);
  EXPECT_EQ(legacy(white), share(200 * 150 - 80 * 60, 200, 150));  // 82

  cv::Mat black(150, 200, CV_8UC3, cv::Scalar(0, 0, 0));
  cv::rectangle(black, product, cv::Scalar(255, 255, 255), cv::FILLED);
  EXPECT_EQ(legacy(black), share(200 * 150 - 80 * 60 + 2 * (200 + 150) + 4, 200, 150));  // 84
}

// Only the low 8 bits of the tolerance count. Columns alternating between 200 and 201
// stay 100-pixel regions at tolerance 0 (nothing to score) and join at 1.
TEST(CheckFlatSurroundOld, ToleranceUsesItsLowByte) {
  cv::Mat image(100, 100, CV_8UC3, cv::Scalar::all(200));
  for (int x = 1; x < 100; x += 2) image.col(x).setTo(cv::Scalar::all(201));
  struct Case {
    int tolerance;
    int expected;
  };
  const Case cases[] = {{0, 0}, {256, 0}, {1, share(10000, 100, 100)}, {257, share(10000, 100, 100)},
                        {-255, share(10000, 100, 100)}};
  for (const auto& c : cases) EXPECT_EQ(legacy(image, c.tolerance), c.expected) << c.tolerance;
}

// Large regions of similar mean colour join: greyish colours when their truncated
// bytes differ by less than 90 in all, others when their hue distance is below 20,
// where two hues of 0 always match (grey included).
TEST(CheckFlatSurroundOld, ColourFamilies) {
  const int joined = share(200 * 100, 200, 100);    // 97
  const int apart = share(120 * 100, 200, 100);     // 58: the larger region alone
  struct Case {
    cv::Scalar left, right;
    int expected;
  };
  const Case cases[] = {
      {cv::Scalar::all(120), cv::Scalar::all(150), apart},   // differences sum to 90
      {cv::Scalar::all(120), cv::Scalar::all(149), joined},  // 87
      {cv::Scalar(0, 0, 255), cv::Scalar::all(128), joined},  // red and grey: both hue 0
      {cv::Scalar(0, 0, 255), cv::Scalar(0, 0, 100), joined},
      {cv::Scalar(0, 0, 255), cv::Scalar(0, 255, 0), apart},  // hue 0 and 60
      {cv::Scalar(200, 100, 0), cv::Scalar(190, 100, 0), joined},  // tolerance splits them, hue 105 and 106
  };
  for (const auto& c : cases)
    EXPECT_EQ(legacy(halves(200, 100, 120, c.left, c.right)), c.expected) << c.left << " " << c.right;
}

// Scoring needs a region of more than 2500 pixels; one of exactly 2500 still joins a family.
TEST(CheckFlatSurroundOld, LargeRegionGate) {
  EXPECT_EQ(legacy(cv::Mat(50, 50, CV_8UC3, cv::Scalar::all(200))), 0);
  EXPECT_EQ(legacy(cv::Mat(51, 50, CV_8UC3, cv::Scalar::all(200))), share(2550, 50, 51));  // 93

  cv::Mat image(55, 100, CV_8UC3, cv::Scalar::all(120));  // 3000 pixels above
  image.rowRange(30, 55).setTo(cv::Scalar::all(140));     // exactly 2500 below
  EXPECT_EQ(legacy(image), share(5500, 100, 55));         // 95; 52 without the smaller one
}

// A bright background of millions of pixels: its byte sums pass 32 bits, and its mean
// must still be white to join the light grey patch in it.
TEST(CheckFlatSurroundOld, BrightBackgroundOfMillionsOfPixels) {
  cv::Mat image(3000, 3000, CV_8UC3, cv::Scalar::all(255));
  image(cv::Rect(1200, 1200, 600, 600)).setTo(cv::Scalar::all(240));
  EXPECT_EQ(legacy(image), share(3000 * 3000, 3000, 3000));  // 100; 96 without the patch
}

// A comb of a million white teeth on black joined by a white bar: the one-pass labels
// of the teeth form one chain of a million equivalences, which must resolve into one
// family without running out of stack.
TEST(CheckFlatSurroundOld, LongChainOfEquivalences) {
  const int teeth = 1000000, w = 2 * teeth;
  cv::Mat image(5, w, CV_8UC3, cv::Scalar::all(0));
  for (int x = 0; x < w; x += 2) image.rowRange(0, 2).col(x).setTo(cv::Scalar::all(255));
  image.rowRange(2, 5).setTo(cv::Scalar::all(255));
  EXPECT_EQ(legacy(image, 0), share(2LL * teeth + 3LL * w, w, 5));  // 57
}

// One channel is expanded, four are flattened onto white; anything else is -1.
TEST(CheckFlatSurroundOld, OtherLayouts) {
  cv::Mat bgr(150, 200, CV_8UC3, cv::Scalar(255, 255, 255));
  cv::rectangle(bgr, cv::Rect(60, 45, 80, 60), cv::Scalar(30, 30, 30), cv::FILLED);
  const int expected = legacy(bgr);
  cv::Mat grey;
  cv::cvtColor(bgr, grey, cv::COLOR_BGR2GRAY);
  EXPECT_EQ(legacy(grey), expected);

  cv::Mat bgra(150, 200, CV_8UC4, cv::Scalar(10, 200, 90, 0));  // transparent: white
  bgra(cv::Rect(60, 45, 80, 60)).setTo(cv::Scalar(60, 60, 60, 128));  // half opaque: (30, 30, 30)
  EXPECT_EQ(legacy(bgra), expected);

  const cv::Mat refused[] = {cv::Mat(), cv::Mat(100, 200, CV_8UC2, cv::Scalar(255, 255)),
                             cv::Mat(100, 200, CV_16UC3, cv::Scalar::all(65535)),
                             cv::Mat(100, 200, CV_16UC1, cv::Scalar(65535))};
  for (const auto& image : refused) EXPECT_EQ(legacy(image), -1) << image.type();
}
