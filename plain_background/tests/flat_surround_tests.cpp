// The current plain-background check, through its export.
#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include "FlatSurround/FlatSurround.h"

namespace {

const cv::Scalar kWhite(255, 255, 255);
const cv::Scalar kDark(60, 60, 60);
const cv::Scalar kFillRed(0, 0, 255);

cv::Mat canvas(int w, int h, const cv::Scalar& colour) { return cv::Mat(h, w, CV_8UC3, colour); }

int score(const cv::Mat& image, cv::Mat& mask) { return checkFlatSurround(image, nullptr, 0, mask); }
int score(const cv::Mat& image) {
  cv::Mat mask;
  return checkFlatSurround(image, nullptr, 0, mask);
}

// The mask the check should return: 255 where the image has the given colour, a zero frame.
cv::Mat expectedMask(const cv::Mat& image, const cv::Scalar& colour) {
  cv::Mat inner;
  cv::inRange(image, colour, colour, inner);
  cv::Mat mask;
  cv::copyMakeBorder(inner, mask, 1, 1, 1, 1, cv::BORDER_CONSTANT, cv::Scalar(0));
  return mask;
}

void expectMask(const cv::Mat& mask, const cv::Mat& expected) {
  ASSERT_EQ(mask.type(), CV_8UC1);
  ASSERT_EQ(mask.size(), expected.size());
  EXPECT_EQ(cv::countNonZero(mask != expected), 0);
}

}  // namespace

// A centred product on one connected white background: the background's share,
// raised to 50 when the border stage finds 10 to 49; the mask is that background.
TEST(CheckFlatSurround, ConnectedBackgroundScoresItsShare) {
  struct Case {
    cv::Rect product;
    int expected;
  };
  const Case cases[] = {
      {{50, 25, 100, 50}, 75},  // 75 % background
      {{20, 10, 160, 80}, 50},  // 36 % is raised to 50
  };
  for (const auto& c : cases) {
    cv::Mat image = canvas(200, 100, kWhite);
    cv::rectangle(image, c.product, kDark, cv::FILLED);
    cv::Mat mask;
    EXPECT_EQ(score(image, mask), c.expected) << c.product;
    expectMask(mask, expectedMask(image, kWhite));
  }
}

// A product from the top edge to the bottom one splits the background; the two
// halves have one colour, group together and score as one.
TEST(CheckFlatSurround, BackgroundSplitByProductGroupsItsPieces) {
  cv::Mat image = canvas(200, 100, kWhite);
  cv::rectangle(image, cv::Rect(90, 0, 20, 100), kDark, cv::FILLED);
  cv::Mat mask;
  EXPECT_EQ(score(image, mask), 90);  // each half alone would be 45
  expectMask(mask, expectedMask(image, kWhite));
}

// The fill colour itself reads as "already filled" at every point: both stages score
// 0, and the mask still comes from the group of the first point.
TEST(CheckFlatSurround, BackgroundOfTheFillColourScoresZero) {
  cv::Mat image = canvas(200, 100, kFillRed);
  cv::rectangle(image, cv::Rect(70, 35, 61, 31), kDark, cv::FILLED);  // only under the grid's centre cells
  cv::Mat mask;
  EXPECT_EQ(score(image, mask), 0);
  expectMask(mask, expectedMask(image, kFillRed));
}

// Border-stage scores of 9 and 10 around a product that fills most of the image:
// 9 hands over to the grid stage, which finds the product's 91 %; 10 becomes 50.
TEST(CheckFlatSurround, BorderStageDecidesFromTen) {
  struct Case {
    int productHeight;
    int expected;
  };
  const Case cases[] = {
      {93, 91},  // background 8.86 % -> 9: grid stage
      {92, 50},  // background 9.84 % -> 10: raised, no grid stage (it would give 90)
  };
  for (const auto& c : cases) {
    cv::Mat image = canvas(200, 100, kWhite);
    cv::rectangle(image, cv::Rect(2, 3, 196, c.productHeight), kDark, cv::FILLED);
    cv::Mat mask;
    EXPECT_EQ(score(image, mask), c.expected) << c.productHeight;
    expectMask(mask, expectedMask(image, c.expected == 91 ? kDark : kWhite));
  }
}

// A thin white frame (border stage 6) around three stripes of distinct colours: the
// grid stage scores the widest; 40 to 49 is reported as 50, 39 as it is.
TEST(CheckFlatSurround, GridStageScoresFromForty) {
  struct Case {
    int widest;
    int expected;
  };
  const Case cases[] = {{162, 39}, {167, 50}, {204, 50}};  // 38.88 %, 40.08 %, 48.96 %
  for (const auto& c : cases) {
    cv::Mat image = canvas(400, 200, kWhite);
    const int rest = 392 - c.widest;
    const cv::Scalar stripeA(60, 60, 60), stripeB(200, 120, 40), stripeC(40, 200, 120);
    cv::rectangle(image, cv::Rect(4, 4, c.widest, 192), stripeA, cv::FILLED);
    cv::rectangle(image, cv::Rect(4 + c.widest, 4, rest / 2, 192), stripeB, cv::FILLED);
    cv::rectangle(image, cv::Rect(4 + c.widest + rest / 2, 4, rest - rest / 2, 192), stripeC, cv::FILLED);
    cv::Mat mask;
    EXPECT_EQ(score(image, mask), c.expected) << c.widest;
    expectMask(mask, expectedMask(image, stripeA));
  }
}

// The grid's centre 3 x 3 cells never seed a fill nor join a group: a centre block
// close enough in colour to group with the background (18 apart) but too far to be
// filled with it (16) is not counted.
TEST(CheckFlatSurround, CentreCellsAreLeftOut) {
  cv::Mat image = canvas(450, 450, kWhite);
  const cv::Scalar background(100, 100, 100), centre(118, 118, 118);
  cv::rectangle(image, cv::Rect(3, 3, 444, 444), background, cv::FILLED);
  cv::rectangle(image, cv::Rect(150, 150, 150, 150), centre, cv::FILLED);
  cv::Mat mask;
  EXPECT_EQ(score(image, mask), 86);  // 97 if the centre block were seeded
  expectMask(mask, expectedMask(image, background));
}

// Specks in the background: more than 50 contours that are big or lie away from every
// big outline reject the region in the border stage; specks next to the product's
// outline do not count. The product holds 58.7 %, the white ring 41.3 %.
TEST(CheckFlatSurround, BorderStageRejectsScatteredSpecks) {
  struct Case {
    int specks;
    int row;  // of the specks' top pixels
    int expected;
  };
  const Case cases[] = {
      {48, 18, 50},  // 48 specks + background outline + product outline = 50: plain
      {49, 18, 59},  // 51: textured, the grid stage scores the product
      {60, 34, 50},  // within reach of the product's outline: attached
  };
  for (const auto& c : cases) {
    cv::Mat image = canvas(400, 300, kWhite);
    cv::rectangle(image, cv::Rect(40, 40, 320, 220), kDark, cv::FILLED);
    for (int k = 0; k < c.specks; ++k) cv::rectangle(image, cv::Rect(45 + 5 * k, c.row, 2, 2), kDark, cv::FILLED);
    EXPECT_EQ(score(image), c.expected) << c.specks << " specks at row " << c.row;
  }
}

// Layouts other than 8-bit three channels: one and four channels are converted (four
// flattened onto white where alpha is 0), everything else is refused with -1.
TEST(CheckFlatSurround, OtherLayouts) {
  cv::Mat bgr = canvas(200, 100, kWhite);
  cv::rectangle(bgr, cv::Rect(50, 25, 100, 50), kDark, cv::FILLED);
  cv::Mat grey;
  cv::cvtColor(bgr, grey, cv::COLOR_BGR2GRAY);
  // Transparent pixels of any colour count as white.
  cv::Mat bgra(100, 200, CV_8UC4);
  cv::randu(bgra, 0, 256);
  std::vector<cv::Mat> planes;
  cv::split(bgra, planes);
  planes[3].setTo(0);
  planes[3](cv::Rect(50, 25, 100, 50)).setTo(255);
  cv::merge(planes, bgra);
  bgra(cv::Rect(50, 25, 100, 50)).setTo(cv::Scalar(60, 60, 60, 255));

  cv::Mat mask;
  EXPECT_EQ(score(grey, mask), 75);
  expectMask(mask, expectedMask(bgr, kWhite));
  EXPECT_EQ(score(bgra, mask), 75);
  expectMask(mask, expectedMask(bgr, kWhite));

  const cv::Mat refused[] = {cv::Mat(), cv::Mat(100, 200, CV_8UC2, cv::Scalar(255, 255)),
                             cv::Mat(100, 200, CV_16UC3, cv::Scalar(65535, 65535, 65535)),
                             cv::Mat(100, 200, CV_32FC3, cv::Scalar(1, 1, 1))};
  for (const auto& image : refused) {
    mask = cv::Mat(4, 4, CV_8UC1, cv::Scalar(255));
    EXPECT_EQ(score(image, mask), -1) << image.type();
    EXPECT_TRUE(mask.empty());
  }
}

// Images of 9 pixels or fewer in a dimension: grid points stay inside the image.
TEST(CheckFlatSurround, TinyImages) {
  EXPECT_EQ(score(canvas(1, 1, kWhite)), 100);
  EXPECT_EQ(score(canvas(3, 9, kWhite)), 100);
  // A ring of the fill colour hands over to the grid stage, whose last band centre
  // would fall on row and column 9; the white inside is 49 of 81 pixels.
  cv::Mat ring = canvas(9, 9, kFillRed);
  cv::rectangle(ring, cv::Rect(1, 1, 7, 7), kWhite, cv::FILLED);
  cv::Mat mask;
  EXPECT_EQ(score(ring, mask), 60);
  expectMask(mask, expectedMask(ring, kWhite));
  // One pixel wide: the border points miss the white, and the grid's later columns
  // fall on column 1, past the image; they are kept on column 0.
  cv::Mat column = canvas(1, 40, kFillRed);
  column.rowRange(5, 15).setTo(kWhite);
  EXPECT_EQ(score(column, mask), 25);
  expectMask(mask, expectedMask(column, kWhite));
}

// The caller's pixels are never changed, though the check paints a working copy.
TEST(CheckFlatSurround, LeavesTheImageAlone) {
  cv::Mat image = canvas(200, 100, kWhite);
  cv::rectangle(image, cv::Rect(90, 0, 20, 100), kDark, cv::FILLED);
  const cv::Mat before = image.clone();
  cv::Mat mask;
  score(image, mask);
  EXPECT_EQ(cv::norm(image, before, cv::NORM_INF), 0);
}
