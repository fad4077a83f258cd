// The stages one by one: background colour, flattening, masks, islands, box and edge scans.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "bag_alignment.h"

using namespace photoline::bag_alignment;

namespace {

// One row whose pixels are all distinct, except `repeats` copies of each of `colours`.
cv::Mat bandRow(int length, const std::vector<std::pair<cv::Vec3b, int>>& colours) {
  cv::Mat img(1, length, CV_8UC3);
  int c = 0;
  for (const auto& [colour, repeats] : colours)
    for (int i = 0; i < repeats; ++i) img.at<cv::Vec3b>(0, c++) = colour;
  for (int unique = 0; c < length; ++c, ++unique)
    img.at<cv::Vec3b>(0, c) = cv::Vec3b(static_cast<uchar>(unique), 1, 250);  // each once
  return img;
}

void expectEstimate(const BackgroundEstimate& e, int status, int blue, int green, int red) {
  EXPECT_EQ(e.status, status);
  EXPECT_EQ(e.blue, blue);
  EXPECT_EQ(e.green, green);
  EXPECT_EQ(e.red, red);
}

}  // namespace

TEST(EstimateBackgroundColor, DominantShareAndTieBreak) {
  // A single row lies wholly in the band: 100 pixels.
  const cv::Vec3b a(30, 40, 50);
  expectEstimate(estimateBackgroundColor(bandRow(100, {{a, 9}})), -1, 0, 0, 0);
  // Exactly a tenth: the single-precision share lies just above the double 0.1.
  expectEstimate(estimateBackgroundColor(bandRow(100, {{a, 10}})), 0, 30, 40, 50);

  // Equal counts: smallest blue, then green, then red.
  expectEstimate(estimateBackgroundColor(bandRow(100, {{cv::Vec3b(31, 0, 0), 12}, {a, 12}})), 0, 30, 40, 50);
  expectEstimate(estimateBackgroundColor(bandRow(100, {{cv::Vec3b(30, 41, 0), 12}, {a, 12}})), 0, 30, 40, 50);
  expectEstimate(estimateBackgroundColor(bandRow(100, {{cv::Vec3b(30, 40, 51), 12}, {a, 12}})), 0, 30, 40, 50);
  // A larger count wins whatever its key.
  expectEstimate(estimateBackgroundColor(bandRow(100, {{a, 12}, {cv::Vec3b(200, 0, 0), 13}})), 0, 200, 0, 0);
}

TEST(EstimateBackgroundColor, CountsOnlyTheBorderBand) {
  // 10 x 10: the band is rows and columns 0..2 and 8..9 (bounds inclusive), 75 pixels
  // of distinct colours, around 25 inner pixels of one colour.
  auto draw = [] {
    cv::Mat img(10, 10, CV_8UC3);
    for (int r = 0; r < 10; ++r)
      for (int c = 0; c < 10; ++c)
        img.at<cv::Vec3b>(r, c) = cv::Vec3b(static_cast<uchar>(r), static_cast<uchar>(c), 0);
    img(cv::Rect(3, 3, 5, 5)).setTo(cv::Scalar(90, 90, 90));
    return img;
  };
  expectEstimate(estimateBackgroundColor(draw()), -1, 0, 0, 0);
  // The band's innermost rows (2 and 8), or columns, between the side strips: 10 of 75.
  for (const auto& [a, b] : {std::pair{cv::Rect(3, 2, 5, 1), cv::Rect(3, 8, 5, 1)},
                             std::pair{cv::Rect(2, 3, 1, 5), cv::Rect(8, 3, 1, 5)}}) {
    cv::Mat img = draw();
    img(a).setTo(cv::Scalar(90, 90, 90));
    expectEstimate(estimateBackgroundColor(img), -1, 0, 0, 0);  // 5 of 75
    img(b).setTo(cv::Scalar(90, 90, 90));
    expectEstimate(estimateBackgroundColor(img), 0, 90, 90, 90);
  }
}

TEST(EstimateBackgroundColor, ChannelCounts) {
  expectEstimate(estimateBackgroundColor(cv::Mat(20, 20, CV_8UC1, cv::Scalar(77))), 0, 77, 77, 77);
  // Transparent border: white.
  cv::Mat rgba(20, 20, CV_8UC4, cv::Scalar(10, 20, 30, 0));
  rgba(cv::Rect(8, 8, 4, 4)).setTo(cv::Scalar(10, 20, 30, 255));
  expectEstimate(estimateBackgroundColor(rgba), 0, 255, 255, 255);
  // Half transparent: each channel scaled by alpha / 255, truncated.
  rgba.setTo(cv::Scalar(100, 200, 255, 128));
  expectEstimate(estimateBackgroundColor(rgba), 0, 50, 100, 128);
  expectEstimate(estimateBackgroundColor(cv::Mat(20, 20, CV_8UC2, cv::Scalar(1, 2))), -2, 0, 0, 0);
  expectEstimate(estimateBackgroundColor(cv::Mat()), -1, 0, 0, 0);
}

TEST(FlattenBackground, FloodsFromTheFrameAndRefloodsWhenFewPixelsAreNear) {
  // 100 x 200, blue falling by 4 per column from both sides toward the middle, down
  // to `floor`, with a black square in the centre.
  auto draw = [](int floor, bool grey) {
    cv::Mat img(100, 200, CV_8UC3);
    for (int r = 0; r < 100; ++r)
      for (int c = 0; c < 200; ++c) {
        const auto v = static_cast<uchar>(std::max(255 - 4 * std::min(c, 199 - c), floor));
        img.at<cv::Vec3b>(r, c) = grey ? cv::Vec3b(v, v, v) : cv::Vec3b(v, 255, 255);
      }
    img(cv::Rect(90, 40, 20, 20)).setTo(cv::Scalar(0, 0, 0));
    return img;
  };
  const BgrColor white;
  for (int floor : {15, 235}) {
    cv::Mat img = draw(floor, false);
    // Steps of 4 stop the first flood at the frame: every other pixel stays unmarked.
    const cv::Mat inner = img(cv::Rect(1, 1, 198, 98));
    cv::Mat nearMask;
    cv::inRange(inner, cv::Scalar(196, 196, 196), cv::Scalar(255, 255, 255), nearMask);
    const float expected = static_cast<float>(cv::countNonZero(nearMask)) / static_cast<float>(inner.total());

    EXPECT_FLOAT_EQ(flattenBackground(img, white), expected) << floor;
    cv::Mat background;
    cv::inRange(img, cv::Scalar(255, 255, 255), cv::Scalar(255, 255, 255), background);
    EXPECT_EQ(cv::countNonZero(img(cv::Rect(90, 40, 20, 20)).reshape(1)), 0) << "object kept";
    if (expected < 0.4f) {
      // The second flood (steps up to 4, 4-connected) reaches all of the background.
      EXPECT_EQ(cv::countNonZero(background), 200 * 100 - 400) << floor;
    } else {
      // No second flood: only the frame was painted.
      EXPECT_EQ(cv::countNonZero(background), 2 * 200 + 2 * 98) << floor;
    }
  }
  // A pixel sharing one channel with the marker counts as reached: in grey, the
  // columns of 211 (near) and 135 (not near), two of each, drop out of the ratio.
  cv::Mat grey = draw(15, true);
  EXPECT_FLOAT_EQ(flattenBackground(grey, white), (28.0f - 2) / (198 - 4));
}

TEST(FlattenBackground, FullyFloodedPictureHasNoRatio) {
  cv::Mat img(50, 60, CV_8UC3);
  for (int c = 0; c < 60; ++c) img.col(c).setTo(cv::Scalar(200 + c / 2, 200, 200));  // steps of at most 1
  const BgrColor colour{230, 200, 200};
  const float ratio = flattenBackground(img, colour);
  EXPECT_TRUE(std::isnan(ratio));
  cv::Mat all;
  cv::inRange(img, cv::Scalar(230, 200, 200), cv::Scalar(230, 200, 200), all);
  EXPECT_EQ(cv::countNonZero(all), 50 * 60);
  // Without a ratio the mask keeps its widest tolerance.
  cv::Mat probe(1, 1, CV_8UC3, cv::Scalar(221, 200, 200));
  EXPECT_EQ(maskByColor(probe, colour, ratio).at<uchar>(0, 0), 255);
}

TEST(MaskByColor, ToleranceFollowsTheNearColourRatio) {
  // Pixel d differs from the colour by d in one channel (blue up, green down, red up in turn).
  const BgrColor colour{100, 100, 100};
  cv::Mat img(3, 14, CV_8UC3, cv::Scalar(100, 100, 100));
  for (int d = 0; d < 14; ++d) {
    img.at<cv::Vec3b>(0, d)[0] = static_cast<uchar>(100 + d);
    img.at<cv::Vec3b>(1, d)[1] = static_cast<uchar>(100 - d);
    img.at<cv::Vec3b>(2, d)[2] = static_cast<uchar>(100 + d);
  }
  struct Case {
    float ratio;
    int tolerance;
  };
  const Case cases[] = {{0.9f, 1}, {0.99f, 1}, {0.5f, 5}, {0.4f, 6}, {0.39f, 10}, {0.0f, 10}};
  for (const Case& c : cases) {
    const cv::Mat mask = maskByColor(img, colour, c.ratio);
    for (int r = 0; r < 3; ++r)
      for (int d = 0; d < 14; ++d)
        EXPECT_EQ(mask.at<uchar>(r, d), d < c.tolerance ? 255 : 0) << c.ratio << " row " << r << " d " << d;
  }
}

TEST(MaskByLightingPlane, MarksWhatLiesOffTheShadedPlane) {
  cv::Mat img(200, 300, CV_8UC3);
  for (int r = 0; r < img.rows; ++r)
    for (int c = 0; c < img.cols; ++c)
      img.at<cv::Vec3b>(r, c) = cv::Vec3b(static_cast<uchar>(100 + c / 3), static_cast<uchar>(80 + r / 2), 150);
  // A flat picture has no edges: all background.
  EXPECT_EQ(cv::countNonZero(maskByLightingPlane(img)), 300 * 200);
  EXPECT_FALSE(findEdgeBox(cv::Mat(50, 50, CV_8UC1, cv::Scalar(90))).found);

  // Dark objects, one in the middle and one against the top-left corner.
  for (const cv::Rect object : {cv::Rect(80, 60, 120, 90), cv::Rect(1, 2, 100, 80)}) {
    cv::Mat shot = img.clone();
    shot(object).setTo(cv::Scalar(10, 10, 10));
    const cv::Mat mask = maskByLightingPlane(shot);
    cv::Rect inner(object.x + 3, object.y + 3, object.width - 6, object.height - 6);
    EXPECT_EQ(cv::countNonZero(mask(inner)), 0) << "object" << object;
    cv::Mat outside = mask.clone();
    outside(cv::Rect(object.x - 3, object.y - 3, object.width + 6, object.height + 6) &
            cv::Rect(0, 0, 300, 200)).setTo(255);
    EXPECT_EQ(cv::countNonZero(outside), 300 * 200) << "background" << object;
  }
}

TEST(AbsorbSmallIslands, BackgroundRegionsBelowAHundredFiftiethBecomeObject) {
  // 300 x 200: the limit is 60000 / 150 = 400 pixels.
  struct Case {
    std::vector<cv::Rect> holes;
    bool kept;
  };
  const Case cases[] = {
      {{cv::Rect(100, 50, 20, 20)}, true},                            // 400
      {{cv::Rect(100, 50, 19, 21)}, false},                           // 399
      {{cv::Rect(100, 50, 15, 15), cv::Rect(115, 65, 15, 15)}, false}, // 450, but only corners touch
      {{cv::Rect(100, 50, 15, 15), cv::Rect(115, 50, 15, 15)}, true},  // side by side: one region
  };
  for (const Case& c : cases) {
    cv::Mat mask(200, 300, CV_8UC1, cv::Scalar(255));
    mask(cv::Rect(50, 20, 200, 160)).setTo(0);  // the object, with its surroundings kept
    cv::Mat holes = cv::Mat::zeros(mask.size(), CV_8UC1);
    for (const cv::Rect& h : c.holes) holes(h).setTo(255);
    mask.setTo(255, holes);
    cv::Mat tiny = mask(cv::Rect(60, 30, 5, 5));  // and one small hole that always goes
    tiny.setTo(255);

    absorbSmallIslands(mask);
    const int holeArea = cv::countNonZero(holes);
    EXPECT_EQ(cv::countNonZero(mask), 300 * 200 - 200 * 160 + (c.kept ? holeArea : 0)) << c.holes[0];
    EXPECT_EQ(cv::countNonZero((mask != 0) & (mask != 255)), 0);
  }
}

TEST(FindObjectBox, BoxAroundTheOutlineEnlargedByTheMargin) {
  cv::Mat mask(200, 300, CV_8UC1, cv::Scalar(255));
  EXPECT_FALSE(findObjectBox(mask, 15).found);  // no outline at all

  mask(cv::Rect(100, 60, 80, 50)).setTo(0);
  const Box box = findObjectBox(mask, 10);
  ASSERT_TRUE(box.found);
  EXPECT_NEAR(box.x, 90, 1);
  EXPECT_NEAR(box.y, 50, 1);
  EXPECT_NEAR(box.x + box.width, 179 + 10, 1);
  EXPECT_NEAR(box.y + box.height, 109 + 10, 1);
  // Clamped to one pixel inside the right and bottom edges; x and y at 0 keep the size.
  const Box wide = findObjectBox(mask, 120);
  EXPECT_EQ(wide.x, 0);
  EXPECT_EQ(wide.y, 0);
  EXPECT_EQ(wide.width, 299);
  EXPECT_EQ(wide.height, 199);

  // An outline across the whole picture is no closed ring: no inner contour, so the
  // box grows from the point (0, 0).
  cv::Mat half(200, 300, CV_8UC1, cv::Scalar(255));
  half.colRange(0, 150).setTo(0);
  const Box corner = findObjectBox(half, 15);
  EXPECT_EQ(corner.x, 0);
  EXPECT_EQ(corner.y, 0);
  EXPECT_EQ(corner.width, 30);
  EXPECT_EQ(corner.height, 30);
}

namespace {

// A white picture with a box at (20, 20) of 60 x 60 and, for each line k scanned from
// `side` inward, counts[k] pixels of value `level` from the start of the line's span.
cv::Mat drawProfile(EdgeSide side, const std::vector<int>& counts, uchar level) {
  cv::Mat img(100, 100, CV_8UC3, cv::Scalar(255, 255, 255));
  const cv::Vec3b off(level, level, level);
  for (int k = 0; k < static_cast<int>(counts.size()); ++k)
    for (int i = 0; i < counts[k]; ++i) {
      const int along = 20 + i;
      switch (side) {
        case EdgeSide::Top: img.at<cv::Vec3b>(20 + k, along) = off; break;
        case EdgeSide::Bottom: img.at<cv::Vec3b>(80 - k, along) = off; break;
        case EdgeSide::Left: img.at<cv::Vec3b>(along, 20 + k) = off; break;
        case EdgeSide::Right: img.at<cv::Vec3b>(along, 80 - k) = off; break;
      }
    }
  return img;
}

// Coordinate of line k for a side; the default result is line 0.
int lineOf(EdgeSide side, int k) { return side == EdgeSide::Top || side == EdgeSide::Left ? 20 + k : 80 - k; }

}  // namespace

TEST(ScanObjectEdge, StopsWhereTheOffCountJumps) {
  // Span 60 (a third: 20), 20 lines per scan.
  const Box box{20, 20, 60, 60, true};
  const BgrColor white;
  const EdgeSide sides[] = {EdgeSide::Top, EdgeSide::Bottom, EdgeSide::Left, EdgeSide::Right};
  const char* names[] = {"top", "bottom", "left", "right"};
  struct Case {
    const char* what;
    std::vector<int> counts;
    uchar level;
    int stop[4];  // line index per side, -1 for the default
  };
  const Case cases[] = {
      {"edge from line 5", {0, 0, 0, 0, 0, 60, 60}, 0, {5, 5, 5, 5}},
      {"edge within the first 4 lines", {2, 2, 30, 60}, 0, {-1, -1, -1, -1}},
      {"exactly a third early: only the bottom goes on", {0, 20, 0, 0, 0, 0, 60}, 0, {-1, 6, -1, -1}},
      {"slow rise: no jump", {5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 21, 22, 23, 24, 26}, 0,
       {-1, -1, -1, -1}},
      {"jump over three lines back but not four: not for the left", {0, 0, 0, 18, 3, 5, 5, 20, 20}, 0,
       {7, 7, 8, 7}},
      {"differences of 15: off except for the bottom", {0, 0, 0, 0, 0, 60}, 240, {5, -1, 5, 5}},
  };
  for (const Case& c : cases)
    for (int s = 0; s < 4; ++s) {
      const cv::Mat img = drawProfile(sides[s], c.counts, c.level);
      const int expected = lineOf(sides[s], c.stop[s] < 0 ? 0 : c.stop[s]);
      EXPECT_EQ(scanObjectEdge(img, white, box, sides[s]), expected) << c.what << ", " << names[s];
    }

  // Too few lines to scan: the default at once; the defaults stay inside the picture.
  const cv::Mat blank(100, 100, CV_8UC3, cv::Scalar(255, 255, 255));
  EXPECT_EQ(scanObjectEdge(blank, white, Box{10, 10, 2, 2, true}, EdgeSide::Left), 10);
  EXPECT_EQ(scanObjectEdge(blank, white, Box{0, 0, 99, 99, true}, EdgeSide::Bottom), 99);
  EXPECT_EQ(scanObjectEdge(blank, white, Box{0, 0, 99, 99, true}, EdgeSide::Right), 99);
}
