#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include "contours/contour_utils.h"
#include "contours/work_image.h"

using namespace photoline::contours;

namespace {

Contour square(int x, int y, int side) { return {{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}}; }

}  // namespace

TEST(SortContoursByArea, EqualAreasEndWhereThePartitionPutsThem) {
  // x and y have the same area; z is smaller. The partition moves x into the
  // pivot's slot and leaves y alone, so x (not y, as a stable sort would give)
  // ends up as "the largest".
  const Contour x = square(0, 0, 4);
  const Contour y = square(50, 50, 4);
  const Contour z = square(100, 0, 1);
  ContourList list{x, y, z};
  sortContoursByArea(list);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0], z);
  EXPECT_EQ(list[1], y);
  EXPECT_EQ(list[2], x);
}

TEST(SortContoursByArea, AscendingForAnyListAndUntouchedBelowTwo) {
  cv::RNG rng(42);
  ContourList list;
  for (int k = 0; k < 40; ++k) list.push_back(square(k * 3, 0, rng.uniform(1, 8)));
  sortContoursByArea(list);
  for (std::size_t k = 1; k < list.size(); ++k) EXPECT_LE(contourAreaOf(list[k - 1]), contourAreaOf(list[k]));

  ContourList one{square(0, 0, 3)};
  sortContoursByArea(one);
  EXPECT_EQ(one[0], square(0, 0, 3));
  ContourList none;
  sortContoursByArea(none);
  EXPECT_TRUE(none.empty());
}

TEST(PolylineLength, TruncatesAfterEverySegmentAndIsOpen) {
  struct Case {
    Contour points;
    int length;
  };
  const Case cases[] = {
      {{}, 0},
      {{{4, 4}}, 0},
      {{{0, 0}, {3, 4}, {3, 5}}, 6},          // trunc(0 + 5) = 5, trunc(5 + 1) = 6
      {{{0, 0}, {1, 1}, {2, 2}, {3, 3}}, 3},  // 1.41 three times: 1, 2, 3 (not 4)
      {{{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 30},  // the closing side is not counted
  };
  for (const auto& c : cases) EXPECT_EQ(polylineLength(c.points), c.length) << cv::Mat(c.points);
}

TEST(OffsetContours, ShrinkGrowAndKeep) {
  const ContourList sq{square(10, 10, 10)};
  EXPECT_TRUE(offsetContours(sq, -20).empty());

  const ContourList same = offsetContours(sq, 0);
  ASSERT_EQ(same.size(), 1u);
  EXPECT_EQ(cv::boundingRect(same[0]), cv::boundingRect(sq[0]));

  const ContourList grown = offsetContours(sq, 5);
  ASSERT_EQ(grown.size(), 1u);
  EXPECT_EQ(cv::boundingRect(grown[0]), cv::Rect(5, 5, 21, 21));

  // Each contour on its own, results concatenated in list order.
  const ContourList two = offsetContours({square(0, 0, 30), square(100, 100, 6)}, -2);
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(cv::boundingRect(two[0]), cv::Rect(2, 2, 27, 27));
  EXPECT_EQ(cv::boundingRect(two[1]), cv::Rect(102, 102, 3, 3));
}

TEST(PointInPolygon, InsideBoundaryOutside) {
  const Contour sq = square(0, 0, 10);
  EXPECT_EQ(pointInPolygon({5, 5}, sq), 1);
  EXPECT_EQ(pointInPolygon({10, 4}, sq), -1);
  EXPECT_EQ(pointInPolygon({0, 0}, sq), -1);
  EXPECT_EQ(pointInPolygon({11, 5}, sq), 0);
  EXPECT_EQ(pointInPolygon({1, 1}, {}), 0);
}

TEST(ExtractContours, OuterFrameCountsAsBackgroundAndPictureIsKept) {
  cv::Mat full(12, 20, CV_8UC1, cv::Scalar(255));
  const cv::Mat before = full.clone();
  std::vector<cv::Vec4i> hierarchy;
  const ContourList found = extractContours(full, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_NONE, &hierarchy);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(hierarchy.size(), 1u);
  EXPECT_EQ(cv::boundingRect(found[0]), cv::Rect(1, 1, 18, 10));
  EXPECT_EQ(cv::countNonZero(full != before), 0);

  // Something that lives only on the frame disappears.
  cv::Mat frameOnly = cv::Mat::zeros(12, 20, CV_8UC1);
  cv::rectangle(frameOnly, cv::Rect(0, 0, 20, 12), cv::Scalar(255), 1);
  EXPECT_TRUE(extractContours(frameOnly, cv::RETR_LIST, cv::CHAIN_APPROX_SIMPLE).empty());
}

TEST(WorkImage, ReducesTheLongerSideInSinglePrecision) {
  struct Case {
    int cols, rows, maxSide;
    cv::Size expected;
  };
  const Case cases[] = {
      {1000, 600, 1000, {1000, 600}},   // exactly the limit: own size
      {1001, 500, 1000, {999, 499}},    // s = 1.001f: 1001 / s is just below 1000
      {600, 1001, 1000, {599, 999}},    // rows longer
      {2000, 2000, 1000, {1000, 1000}}, // square: scale from the rows
      {4000, 3000, 1000, {1000, 750}},
      {1600, 1200, 800, {800, 600}},
      {800, 500, 800, {800, 500}},
      {280, 360, 1000, {280, 360}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(workImageSize(c.cols, c.rows, c.maxSide), c.expected) << c.cols << "x" << c.rows << " / " << c.maxSide;

  const cv::Mat photo(1200, 1600, CV_8UC3, cv::Scalar(1, 2, 3));
  const cv::Mat work = reduceToWorkImage(photo, kCutoutMaxSide);
  EXPECT_EQ(work.size(), cv::Size(1000, 750));
  EXPECT_EQ(work.type(), CV_8UC3);
  EXPECT_TRUE(reduceToWorkImage(cv::Mat(), kCutoutMaxSide).empty());
}
