// Background-plane hole finder.
#include <gtest/gtest.h>

#include <cmath>

#include <opencv2/imgproc.hpp>

#include "contours/edge_repair.h"
#include "fixtures.h"
#include "complexity.h"

using namespace photoline::complexity;

namespace {

Contour square(int x0, int y0, int x1, int y1) { return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}; }

// A polygon mask: 0 inside the polygon (outline included), 255 elsewhere.
cv::Mat polygonMaskOf(const Contour& polygon, cv::Size size) {
  cv::Mat m(size, CV_8UC1, cv::Scalar(255));
  cv::drawContours(m, ContourList{polygon}, 0, cv::Scalar(0), cv::FILLED, cv::LINE_8);
  return m;
}

}  // namespace

TEST(FitPlane, TotalLeastSquaresNormalAndDistance) {
  // Points on v = 2c + 3r + 10.
  std::vector<cv::Point3i> samples;
  for (int r = 0; r < 20; ++r)
    for (int c = 0; c < 20; ++c) samples.emplace_back(c, r, 2 * c + 3 * r + 10);
  const Plane plane = fitPlane(samples);
  const float length = std::sqrt(plane.nx * plane.nx + plane.ny * plane.ny + plane.nv * plane.nv);
  EXPECT_NEAR(length, 1.0f, 1e-4);
  EXPECT_NEAR(std::fabs(plane.nx / plane.nv), 2.0f, 1e-3);
  EXPECT_NEAR(std::fabs(plane.ny / plane.nv), 3.0f, 1e-3);
  EXPECT_NEAR(signedDistance(plane, 7, 11, 57), 0.0f, 1e-3);
  // 14 above the plane: 14 / sqrt(14) away.
  EXPECT_NEAR(std::fabs(signedDistance(plane, 7, 11, 71)), std::sqrt(14.0f), 1e-3);
  EXPECT_GT(signedDistance(plane, 7, 11, 71) * signedDistance(plane, 0, 0, 100), 0);

  // A flat background: the normal is the value axis.
  std::vector<cv::Point3i> flat;
  for (int r = 0; r < 30; ++r)
    for (int c = 0; c < 30; ++c) flat.emplace_back(c, r, (r + c) % 2 == 0 ? 250 : 252);
  const Plane level = fitPlane(flat);
  EXPECT_NEAR(std::fabs(level.nv), 1.0f, 1e-4);
  EXPECT_NEAR(std::fabs(signedDistance(level, 3, 3, 241)), 10.0f, 1e-3);

  // No samples: a finite plane, no division by zero.
  const Plane none = fitPlane({});
  EXPECT_TRUE(std::isfinite(none.nx) && std::isfinite(none.ny) && std::isfinite(none.nv) && std::isfinite(none.d));
  EXPECT_EQ(signedDistance(Plane{}, 1, 2, 3), 0.0f);  // no normal: distance 0
}

TEST(SearchRectangle, WidensOnSidesWithRoom) {
  struct Case {
    Contour polygon;
    cv::Rect expected;
  };
  const cv::Size image(300, 200);
  const Case cases[] = {
      {square(100, 50, 200, 150), {90, 40, 121, 121}},   // room everywhere: 10 more on each side
      {square(5, 50, 100, 150), {5, 40, 106, 121}},      // near the left: x stays, grows to the right
      {square(10, 10, 100, 150), {10, 10, 101, 151}},    // exactly 10 from the edge is not room
      {square(11, 11, 100, 150), {1, 1, 110, 160}},
      {square(200, 100, 295, 195), {190, 90, 106, 106}}, // near the bottom right: no growth there
  };
  for (const Case& c : cases) EXPECT_EQ(searchRectangle(c.polygon, image), c.expected) << c.polygon[0];
}

TEST(ClassifyByPlane, ToleranceFromTheBackgroundAroundTheObject) {
  const Contour polygon = square(30, 30, 70, 70);
  const cv::Rect rect(10, 10, 80, 80);
  struct Case {
    int level, spread;  // background values alternate level - spread and level + spread
    float tolerance;
  };
  const Case cases[] = {
      {253, 2, 5},    // white background with a mean deviation of 2: at least 5
      {128, 80, 50},  // noisy: at most 50
      {200, 20, 20},
      {240, 2, 2},    // not white: no minimum
  };
  for (const Case& c : cases) {
    cv::Mat records(100, 100, CV_32SC1);
    for (int r = 0; r < 100; ++r)
      for (int col = 0; col < 100; ++col) records.at<int>(r, col) = c.level + ((r + col) % 2 == 0 ? c.spread : -c.spread);
    const Plane plane{0, 0, 1, static_cast<float>(-c.level)};
    testing::internal::CaptureStdout();
    const float t = classifyByPlane(records, plane, rect, polygon);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_FLOAT_EQ(t, c.tolerance) << c.level << " +- " << c.spread;
    EXPECT_EQ(printed.rfind("\n Thress ", 0), 0u) << printed;
  }
}

TEST(ClassifyByPlane, ClassifiesInsideTheObjectByDistanceAndSide) {
  const Contour polygon = square(30, 30, 70, 70);
  const cv::Rect rect(10, 10, 80, 80);
  cv::Mat records(100, 100, CV_32SC1);
  for (int r = 0; r < 100; ++r)
    for (int c = 0; c < 100; ++c) records.at<int>(r, c) = (r + c) % 2 == 0 ? 220 : 180;  // tolerance 20
  // g = v - 200; the reference point (255 on the value axis) lies on the bright side.
  struct Probe {
    int value;
    int expected;
  };
  const Probe probes[] = {{195, 255}, {210, 255}, {190, 255}, {215, 255}, {225, 255},
                          {226, 0},   {185, 0},   {189, 0},   {230, 0},   {100, 0}};
  for (int i = 0; i < static_cast<int>(std::size(probes)); ++i) records.at<int>(40, 35 + i) = probes[i].value;
  const cv::Mat before = records.clone();

  testing::internal::CaptureStdout();
  const float t = classifyByPlane(records, {0, 0, 1, -200}, rect, polygon);
  const std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_FLOAT_EQ(t, 20);
  EXPECT_EQ(printed, "\n Thress 20.000000 Data goc 1 220  2: 220 , 3:  220");
  for (int i = 0; i < static_cast<int>(std::size(probes)); ++i)
    EXPECT_EQ(records.at<int>(40, 35 + i), probes[i].expected) << "value " << probes[i].value;
  EXPECT_EQ(records.at<int>(15, 15), 0);    // background around the object: never a hole
  EXPECT_EQ(records.at<int>(89, 89), 0);    // last row and column of the rectangle
  EXPECT_EQ(records.at<int>(90, 90), 220);  // outside the rectangle: untouched
  EXPECT_EQ(records.at<int>(5, 50), before.at<int>(5, 50));
}

TEST(ClassifyByPlane, ObjectFillingTheRectangleAndReferencesOffThePicture) {
  cv::Mat records(100, 100, CV_32SC1);
  for (int r = 0; r < 100; ++r)
    for (int c = 0; c < 100; ++c) records.at<int>(r, c) = r + c;
  const Plane plane{0, 0, 1, -100};

  // Nothing lies around the object: the tolerance is 0.
  cv::Mat all = records.clone();
  testing::internal::CaptureStdout();
  EXPECT_FLOAT_EQ(classifyByPlane(all, plane, {10, 10, 80, 80}, square(0, 0, 99, 99)), 0);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(all.at<int>(50, 45), 255);  // g = -5
  EXPECT_EQ(all.at<int>(50, 39), 0);    // g = -11

  // Reference pixels beyond the bottom-right edge, or left of a narrow
  // rectangle, are read at the nearest pixel of the picture.
  struct Case {
    cv::Rect rect;
    const char* refs;
  };
  const Case cases[] = {
      {{96, 96, 4, 4}, "Data goc 1 198  2: 194 , 3:  190"},
      {{0, 0, 3, 3}, "Data goc 1 10  2: 5 , 3:  0"},
      {{90, 90, 20, 20}, "Data goc 1 190  2: 194 , 3:  198"},
  };
  for (const Case& c : cases) {
    cv::Mat r = records.clone();
    testing::internal::CaptureStdout();
    classifyByPlane(r, plane, c.rect, square(40, 40, 60, 60));
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find(c.refs), std::string::npos) << printed;
  }
}

TEST(HoleContours, AreaAboveTwentyInsideTheRectangle) {
  cv::Mat mask = cv::Mat::zeros(120, 160, CV_8UC1);
  const auto triangle = [&](cv::Point at, int w, int h) {
    const std::vector<cv::Point> t{at, at + cv::Point(w, 0), at + cv::Point(0, h)};
    cv::fillConvexPoly(mask, t, cv::Scalar(255));
  };
  triangle({20, 20}, 5, 8);                    // area 5 * 8 / 2 = 20 after simplification: not a hole
  triangle({40, 20}, 6, 7);                    // 21: a hole
  mask(cv::Rect(60, 20, 20, 10)).setTo(255);   // a hole
  mask(cv::Rect(90, 20, 6, 6)).setTo(255);     // simplified to a line by epsilon 4: no area
  mask(cv::Rect(130, 90, 20, 20)).setTo(255);  // outside the rectangle
  const ContourList holes = holeContours(mask, {10, 10, 100, 60});
  ASSERT_EQ(holes.size(), 2u);
  std::vector<cv::Rect> boxes;
  for (const Contour& h : holes) boxes.push_back(cv::boundingRect(h));
  EXPECT_NE(std::find(boxes.begin(), boxes.end(), cv::Rect(40, 20, 7, 8)), boxes.end());
  EXPECT_NE(std::find(boxes.begin(), boxes.end(), cv::Rect(60, 20, 20, 10)), boxes.end());
  EXPECT_EQ(mask.at<uchar>(95, 135), 255);  // the mask itself is untouched
}

TEST(DropEdgeHoles, HundredStrongPixelsOffTheOutlineIsTexture) {
  const Contour hole = square(20, 20, 60, 60);
  for (const int inside : {99, 100}) {
    cv::Mat strong = cv::Mat::zeros(100, 100, CV_8UC1);
    cv::drawContours(strong, ContourList{hole}, 0, cv::Scalar(255), 1, cv::LINE_8);  // on the outline: not counted
    strong(cv::Rect(70, 70, 20, 20)).setTo(255);                                     // outside: not counted
    for (int i = 0; i < inside; ++i) strong.at<uchar>(25 + i / 30, 25 + i % 30) = 255;
    const ContourList kept = dropEdgeHoles({hole}, strong);
    EXPECT_EQ(kept.size(), inside < 100 ? 1u : 0u) << inside << " strong pixels";
  }
}

TEST(RegrowHoles, GrowsIntoTheEdgeRegionInsideTheObject) {
  cv::Mat edges = cv::Mat::zeros(200, 200, CV_8UC1);
  cv::rectangle(edges, {40, 40}, {160, 160}, cv::Scalar(255));
  const cv::Mat e70 = edges.clone();
  const cv::Rect rect(20, 20, 160, 160);
  const ContourList candidate{square(90, 90, 110, 110)};

  // The regrown region: inside the loop, off its 5 x 5 dilation, inside the object.
  cv::Mat e = e70.clone();
  testing::internal::CaptureStdout();
  ContourList grown = regrowHoles(candidate, e, rect, polygonMaskOf(square(30, 30, 170, 170), e.size()));
  ASSERT_EQ(grown.size(), 1u);  // a tie on points: the regrown list
  EXPECT_EQ(cv::boundingRect(grown[0]), cv::Rect(43, 43, 115, 115));

  // Clipped by the object outline.
  e = e70.clone();
  grown = regrowHoles(candidate, e, rect, polygonMaskOf(square(30, 30, 100, 170), e.size()));
  ASSERT_EQ(grown.size(), 1u);
  EXPECT_EQ(cv::boundingRect(grown[0]), cv::Rect(43, 43, 58, 115));

  // A candidate whose centroid lies on a dilated edge is not flooded: it is
  // missing from the regrown list, which still wins with fewer points.
  cv::Mat split = e70.clone();
  cv::line(split, {100, 40}, {100, 160}, cv::Scalar(255));
  e = split.clone();
  const ContourList two{square(90, 90, 110, 110), square(50, 50, 70, 70)};
  grown = regrowHoles(two, e, rect, polygonMaskOf(square(30, 30, 170, 170), e.size()));
  testing::internal::GetCapturedStdout();
  ASSERT_EQ(grown.size(), 1u);
  EXPECT_EQ(cv::boundingRect(grown[0]).x, 43);
  EXPECT_LT(cv::boundingRect(grown[0]).br().x, 100);
}

TEST(RegrowHoles, KeepsTheCandidatesWhenTheyHaveFewerPoints) {
  cv::Mat edges = cv::Mat::zeros(200, 200, CV_8UC1);
  cv::circle(edges, {100, 100}, 60, cv::Scalar(255));
  const ContourList candidate{square(90, 90, 110, 110)};
  testing::internal::CaptureStdout();
  const ContourList out =
      regrowHoles(candidate, edges, {20, 20, 160, 160}, polygonMaskOf(square(20, 20, 180, 180), edges.size()));
  testing::internal::GetCapturedStdout();
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0], candidate[0]);
  // The edges were dilated and replaced by the regrown region.
  EXPECT_EQ(edges.at<uchar>(100, 100), 255);
  EXPECT_EQ(edges.at<uchar>(100, 40), 0);

  // No candidates: nothing is flooded and nothing comes back.
  cv::Mat e = cv::Mat::zeros(50, 50, CV_8UC1);
  testing::internal::CaptureStdout();
  EXPECT_TRUE(regrowHoles({}, e, {0, 0, 50, 50}, cv::Mat::zeros(50, 50, CV_8UC1)).empty());
  testing::internal::GetCapturedStdout();
}

namespace {

// The object outline of a photo as the gauge finds it, and the hole finder's
// outline list.
struct Found {
  Contour polygon;
  ContourList outlines;
};

Found outlinesOf(const cv::Mat& photo) {
  testing::internal::CaptureStdout();
  cv::Mat work = photo.clone();
  const cv::Mat strong = photoline::contours::buildStrongMask(work);
  GaugeEdges edges = buildGaugeEdges(work);
  const auto polygon = findObjectPolygon(edges.pruned, work);
  Found found;
  if (polygon) {
    found.polygon = *polygon;
    found.outlines = findObjectHoles(work, *polygon, strong, edges.e70);
  }
  testing::internal::GetCapturedStdout();
  return found;
}

}  // namespace

TEST(FindObjectHoles, HandleGapOfAHandbagIsAHole) {
  const Found bag = outlinesOf(photoline::complexity::fixtures::handbag(true));
  ASSERT_FALSE(bag.polygon.empty());
  ASSERT_EQ(bag.outlines.size(), 2u);
  EXPECT_EQ(bag.outlines[0], bag.polygon);
  const cv::Rect hole = cv::boundingRect(bag.outlines[1]);
  const cv::Rect gap = photoline::complexity::fixtures::handleGap();
  EXPECT_GT((hole & gap).area(), gap.area() / 2) << hole;
  EXPECT_LT(hole.area(), 2 * gap.area()) << hole;

  const Found filled = outlinesOf(photoline::complexity::fixtures::handbag(false));
  ASSERT_FALSE(filled.polygon.empty());
  EXPECT_EQ(filled.outlines.size(), 1u);
}

TEST(FindObjectHoles, PrintedPatternInTheGapIsNotAHole) {
  // The same gap filled with a fine white-and-black check: background-coloured
  // in part, but crossed by strong edges.
  cv::Mat photo = photoline::complexity::fixtures::handbag(true);
  const cv::Rect gap = photoline::complexity::fixtures::handleGap();
  for (int r = gap.y; r < gap.br().y; ++r)
    for (int c = gap.x; c < gap.br().x; ++c)
      if ((r / 4 + c / 4) % 2 == 0) photo.at<cv::Vec3b>(r, c) = cv::Vec3b(30, 30, 30);
  const Found bag = outlinesOf(photo);
  ASSERT_FALSE(bag.polygon.empty());
  EXPECT_EQ(bag.outlines.size(), 1u);
}
