#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include "contours/contour_utils.h"
#include "contours/edge_repair.h"

using namespace photoline::contours;

namespace {

cv::Mat blank(int rows = 40, int cols = 40) { return cv::Mat::zeros(rows, cols, CV_8UC1); }

void set(cv::Mat& m, int x, int y) { m.at<uchar>(y, x) = 255; }
bool isSet(const cv::Mat& m, int x, int y) { return m.at<uchar>(y, x) == 255; }

void hline(cv::Mat& m, int y, int x0, int x1) { cv::line(m, {x0, y}, {x1, y}, cv::Scalar(255), 1, cv::LINE_8); }
void vline(cv::Mat& m, int x, int y0, int y1) { cv::line(m, {x, y0}, {x, y1}, cv::Scalar(255), 1, cv::LINE_8); }

bool same(const cv::Mat& a, const cv::Mat& b) { return a.size() == b.size() && cv::countNonZero(a != b) == 0; }

// A product on a plain background: a dark rectangle with a lighter inset.
cv::Mat productPhoto() {
  cv::Mat img(150, 200, CV_8UC3, cv::Scalar(245, 245, 245));
  cv::rectangle(img, {50, 40}, {150, 110}, cv::Scalar(40, 70, 160), cv::FILLED);
  cv::rectangle(img, {80, 60}, {120, 90}, cv::Scalar(90, 180, 200), cv::FILLED);
  return img;
}

}  // namespace

TEST(EdgeRepair, PictureWithoutEdgesPassesEveryStepUnchanged) {
  const cv::Mat empty = blank();
  cv::Mat thinned = empty.clone();
  thinOnce(thinned);
  EXPECT_TRUE(same(thinned, empty));
  EXPECT_TRUE(same(markEndpoints(empty), empty));
  EXPECT_TRUE(same(removeBorderChains(empty), empty));
  EXPECT_TRUE(same(bridgeEndpoints(empty, kCutoutBridgeLimit), empty));
  EXPECT_TRUE(same(extendEndpoints(empty, kCutoutExtensionReach), empty));
  const LengthFiltered f = filterContoursByLength(empty, kCutoutMinContourLength, kCutoutMaxShortLength);
  EXPECT_TRUE(same(f.kept, empty));
  EXPECT_EQ(cv::countNonZero(f.labelPicture.reshape(1)), 0);
  EXPECT_TRUE(same(pruneLooseFragments(empty, empty, f.labelPicture, kCutoutMinComponentPixels), empty));

  const EdgeMaps maps = buildEdgeMaps(cv::Mat(60, 80, CV_8UC3, cv::Scalar(200, 100, 50)), 0);
  EXPECT_EQ(maps.edgeMap.size(), cv::Size(80, 60));
  EXPECT_EQ(cv::countNonZero(maps.edgeMap), 0);
  EXPECT_EQ(cv::countNonZero(maps.strongMask), 0);
}

TEST(EdgeRepair, ThinOnceLeavesAOnePixelSkeletonOfABar) {
  cv::Mat bar = blank(20, 40);
  cv::rectangle(bar, {5, 8}, {34, 10}, cv::Scalar(255), cv::FILLED);  // three rows thick
  thinOnce(bar);
  for (int x = 7; x <= 32; ++x) {
    int inColumn = 0;
    for (int y = 0; y < bar.rows; ++y) inColumn += isSet(bar, x, y);
    EXPECT_EQ(inColumn, 1) << "column " << x;
  }
  // Values stay two-valued.
  EXPECT_EQ(cv::countNonZero((bar != 0) & (bar != 255)), 0);
}

TEST(EdgeRepair, MarkEndpointsAndCountNeighbours) {
  cv::Mat m = blank(20, 20);
  hline(m, 10, 5, 9);
  set(m, 1, 1);  // outside the tested margin
  const cv::Mat e = markEndpoints(m);
  EXPECT_EQ(e.at<uchar>(10, 5), 255);
  EXPECT_EQ(e.at<uchar>(10, 9), 255);
  EXPECT_EQ(e.at<uchar>(10, 7), 100);
  EXPECT_EQ(e.at<uchar>(1, 1), 0);
  EXPECT_EQ(e.at<uchar>(0, 0), 0);
  EXPECT_EQ(countNeighbours(m, {7, 10}), 2);
  EXPECT_EQ(countNeighbours(m, {7, 9}), 3);
  EXPECT_EQ(countNeighbours(m, {0, 0}), 1);  // at the corner: the outside counts as empty
}

TEST(EdgeRepair, BorderBandRowsFourAndRMinusFourButNotRMinusFive) {
  const int rows = 40;
  struct Case {
    int y0, y1;
    bool removed;
  };
  const Case cases[] = {
      {4, 20, true},               // starts at row 4: in the band
      {20, rows - 5, false},       // ends at row R-5: not in the band
      {20, rows - 4, true},        // ends at row R-4: in the band
  };
  for (const auto& c : cases) {
    cv::Mat m = blank(rows, 40);
    vline(m, 20, c.y0, c.y1);
    const cv::Mat out = removeBorderChains(m);
    EXPECT_EQ(cv::countNonZero(out) == 0, c.removed) << c.y0 << ".." << c.y1;
    if (!c.removed) {
      EXPECT_TRUE(same(out, m));
    }
  }
}

TEST(EdgeRepair, BorderChainWalkIsGreedyAndLeavesBranches) {
  cv::Mat m = blank(40, 40);
  hline(m, 20, 0, 30);   // starts on the left border
  vline(m, 15, 21, 30);  // a branch the walk passes by
  const cv::Mat out = removeBorderChains(m);
  for (int x = 0; x <= 30; ++x) EXPECT_FALSE(isSet(out, x, 20)) << x;
  for (int y = 21; y <= 30; ++y) EXPECT_TRUE(isSet(out, 15, y)) << y;
  EXPECT_EQ(cv::countNonZero(out), 10);
}

TEST(EdgeRepair, BridgeAtTruncatedDistanceBelowLimit) {
  {
    cv::Mat m = blank();
    set(m, 10, 10);
    set(m, 12, 12);  // 2.83, truncated to 2
    const cv::Mat out = bridgeEndpoints(m, kCutoutBridgeLimit);
    EXPECT_TRUE(isSet(out, 11, 11));
  }
  {
    cv::Mat m = blank();
    set(m, 10, 10);
    set(m, 13, 10);  // 3: not below the limit
    EXPECT_TRUE(same(bridgeEndpoints(m, kCutoutBridgeLimit), m));
    EXPECT_EQ(cv::countNonZero(bridgeEndpoints(m, 6)), 4);  // the complexity gauge's limit joins them
  }
  {
    // Two candidates at the same truncated distance 2: the first in the list wins
    // and leaves the list; the second stays alone.
    cv::Mat m = blank();
    set(m, 10, 10);
    set(m, 12, 11);
    set(m, 8, 12);
    const cv::Mat out = bridgeEndpoints(m, kCutoutBridgeLimit);
    EXPECT_EQ(cv::countNonZero(out), 4);
    EXPECT_EQ(cv::countNonZero(out(cv::Rect(8, 11, 3, 1))), 0);
  }
}

TEST(EdgeRepair, ExtensionCrossesAGapUpToItsReach) {
  struct Case {
    int reach;
    int gap;
    bool joined;
  };
  const Case cases[] = {
      {kCutoutExtensionReach, 2, true},
      {kCutoutExtensionReach, 4, false},
      {15, 14, true},
  };
  for (const auto& c : cases) {
    cv::Mat m = blank(60, 80);
    hline(m, 30, 5, 20);
    const int wall = 20 + c.gap + 1;
    vline(m, wall, 10, 50);
    const cv::Mat out = extendEndpoints(m, c.reach);
    bool crossed = true;
    for (int x = 21; x < wall; ++x) crossed = crossed && isSet(out, x, 30);
    EXPECT_EQ(crossed, c.joined) << "reach " << c.reach << " gap " << c.gap;
    // The far end of the segment and the wall's ends reach nothing.
    EXPECT_FALSE(isSet(out, 4, 30));
    EXPECT_FALSE(isSet(out, wall, 9));
  }
}

TEST(EdgeRepair, LengthFilterBoundsTenAndTwoHundredFifty) {
  cv::Mat m = blank(40, 300);
  hline(m, 5, 10, 20);    // length 10: dropped
  hline(m, 15, 10, 21);   // length 11: kept, short
  hline(m, 25, 10, 260);  // length 250: kept, not short
  hline(m, 35, 10, 259);  // length 249: kept, short
  const LengthFiltered f = filterContoursByLength(m, kCutoutMinContourLength, kCutoutMaxShortLength);
  EXPECT_EQ(cv::countNonZero(f.kept.row(5)), 0);
  EXPECT_EQ(cv::countNonZero(f.kept.row(15)), 12);
  EXPECT_EQ(cv::countNonZero(f.kept.row(25)), 251);
  EXPECT_EQ(cv::countNonZero(f.shortMap.row(15)), 12);
  EXPECT_EQ(cv::countNonZero(f.shortMap.row(25)), 0);
  EXPECT_EQ(cv::countNonZero(f.shortMap.row(35)), 250);
  EXPECT_TRUE(same(keepLongContours(m, kCutoutMinContourLength), f.kept));
}

TEST(EdgeRepair, LabelColoursComeFromAFixedSeedEveryCall) {
  cv::Mat m = blank(40, 60);
  hline(m, 10, 5, 40);
  hline(m, 30, 5, 40);
  const LengthFiltered first = filterContoursByLength(m, kCutoutMinContourLength, kCutoutMaxShortLength);
  cv::theRNG().next();  // the process-wide generator has no say
  const LengthFiltered second = filterContoursByLength(m, kCutoutMinContourLength, kCutoutMaxShortLength);
  EXPECT_EQ(cv::norm(first.labelPicture, second.labelPicture, cv::NORM_INF), 0);

  // Contours are found bottom first; the first gets (d3, d2, d1) of the seed's first draws.
  cv::RNG rng(123456789);
  const int d1 = rng.uniform(0, 255), d2 = rng.uniform(0, 255), d3 = rng.uniform(0, 255);
  EXPECT_EQ(first.labelPicture.at<cv::Vec3b>(30, 20), cv::Vec3b(d3, d2, d1));
  EXPECT_NE(first.labelPicture.at<cv::Vec3b>(10, 20), first.labelPicture.at<cv::Vec3b>(30, 20));
}

TEST(EdgeRepair, LooseFragmentOfNinetyNinePixelsGoesHundredStays) {
  for (const int pixels : {99, 100}) {
    cv::Mat m = blank(30, 120);
    hline(m, 15, 10, 10 + pixels - 1);
    const cv::Mat labels = cv::Mat::zeros(m.size(), CV_8UC3);
    const cv::Mat out = pruneLooseFragments(m, m, labels, kCutoutMinComponentPixels);
    EXPECT_EQ(cv::countNonZero(out), pixels == 99 ? 0 : 100) << pixels;
  }
}

TEST(EdgeRepair, FragmentNearAnotherContourStays) {
  cv::Mat m = blank(40, 120);
  hline(m, 15, 10, 40);  // 31 pixels, one label
  vline(m, 43, 5, 30);   // within 3 pixels of its right end, another label
  cv::Mat labels = cv::Mat::zeros(m.size(), CV_8UC3);
  labels.setTo(cv::Scalar(1, 2, 3), m);
  cv::Mat other = blank(40, 120);
  vline(other, 43, 5, 30);
  labels.setTo(cv::Scalar(9, 9, 9), other);
  cv::Mat shortMap = blank(40, 120);
  hline(shortMap, 15, 10, 40);

  EXPECT_GE(countForeignNeighbours(m, {40, 15}, labels), 2);
  EXPECT_EQ(countForeignNeighbours(m, {10, 15}, labels), 0);
  // The left end has no neighbour of its own but its component (31 + 26 pixels,
  // not touching) is small: the horizontal fragment goes, the vertical stays.
  const cv::Mat out = pruneLooseFragments(m, shortMap, labels, kCutoutMinComponentPixels);
  EXPECT_EQ(cv::countNonZero(out.row(15)(cv::Rect(10, 0, 31, 1))), 0);
  EXPECT_EQ(cv::countNonZero(out.col(43)), 26);

  // removeSmallComponent alone: only the component of the seed is measured.
  cv::Mat direct = m.clone();
  removeSmallComponent(direct, {43, 5}, 27);
  EXPECT_EQ(cv::countNonZero(direct.col(43)), 0);
  EXPECT_EQ(cv::countNonZero(direct.row(15)), 31);
  removeSmallComponent(direct, {-1, 500}, 1000);  // outside: nothing happens
  EXPECT_EQ(cv::countNonZero(direct), 31);
}

TEST(EdgeRepair, BuildEdgeMapsOutlinesAProductAndDropsBorderChainsInBorderMode) {
  cv::Mat photo = productPhoto();
  const EdgeMaps maps = buildEdgeMaps(photo, 0);
  ASSERT_EQ(maps.edgeMap.size(), photo.size());
  ASSERT_EQ(maps.strongMask.size(), photo.size());
  EXPECT_EQ(maps.edgeMap.type(), CV_8UC1);
  EXPECT_EQ(cv::countNonZero((maps.edgeMap != 0) & (maps.edgeMap != 255)), 0);
  EXPECT_EQ(cv::countNonZero((maps.strongMask != 0) & (maps.strongMask != 255)), 0);
  // The outer outline is closed: a flood from the corner stays outside the product.
  cv::Mat flood = maps.edgeMap.clone();
  cv::floodFill(flood, cv::Point(1, 1), cv::Scalar(100), nullptr, cv::Scalar(0), cv::Scalar(0), 4);
  EXPECT_EQ(flood.at<uchar>(75, 100), 0);
  EXPECT_EQ(flood.at<uchar>(50, 60), 0);
  EXPECT_GT(cv::countNonZero(maps.strongMask(cv::Rect(45, 35, 10, 80))), 0);

  // A line running into the border survives by default and goes in border mode.
  cv::line(photo, {0, 130}, {100, 130}, cv::Scalar(0, 0, 0), 3);
  const int inDefault = cv::countNonZero(buildEdgeMaps(photo, 0).edgeMap.rowRange(125, 136));
  const int inBorderMode = cv::countNonZero(buildEdgeMaps(photo, 1).edgeMap.rowRange(125, 136));
  EXPECT_GT(inDefault, 150);
  EXPECT_LT(inBorderMode, inDefault / 2);
}
