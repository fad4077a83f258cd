// Corner score on outlines given directly to the scoring step.
#include <gtest/gtest.h>

#include <cmath>

#include <opencv2/imgproc.hpp>

#include "complexity.h"

using namespace photoline::complexity;

namespace {

cv::Mat allStrong(int rows = 500, int cols = 500) { return cv::Mat(rows, cols, CV_8UC1, cv::Scalar(255)); }

// Strong only in a small disc around one point.
cv::Mat strongAt(cv::Point p) {
  cv::Mat m = cv::Mat::zeros(900, 900, CV_8UC1);
  cv::circle(m, p, 3, cv::Scalar(255), cv::FILLED);
  return m;
}

// A triangle whose angle at q is `scaled` in the gauge's degrees (180 / 3.14
// per radian), the two legs 300 pixels long.
Contour triangleWithAngle(cv::Point q, double scaled) {
  const double radians = scaled * 3.14 / 180.0;
  const cv::Point p = q + cv::Point(300, 0);
  const cv::Point r = q + cv::Point(static_cast<int>(std::lround(300 * std::cos(radians))),
                                    static_cast<int>(std::lround(-300 * std::sin(radians))));
  return {p, q, r};
}

}  // namespace

TEST(VertexAngle, StraightRightAndSpike) {
  struct Case {
    cv::Point p, q, r;
    int angle;
  };
  const Case cases[] = {
      {{0, 0}, {10, 0}, {20, 0}, 180},    // straight continuation (180.09 with 3.14)
      {{0, 0}, {10, 0}, {10, 10}, -90},   // right angle, one turn
      {{0, 0}, {10, 0}, {10, -10}, 90},   // right angle, the other turn
      {{0, 0}, {10, 0}, {0, 0}, 0},       // spike
      {{0, 0}, {100, 0}, {0, 100}, -45},  // 45.02 rounds to 45
  };
  for (const Case& c : cases) EXPECT_EQ(vertexAngle(c.p, c.q, c.r), c.angle) << c.q << " from " << c.p << " to " << c.r;
}

TEST(ScoreCorners, RectangleScoresFourAndSharpApexTwo) {
  const Contour rectangle = {{100, 100}, {400, 100}, {400, 300}, {100, 300}};
  EXPECT_EQ(scoreCorners({rectangle}, allStrong()), 4);

  // Isosceles triangle, 40-degree apex, base corners of 70 degrees: 2 + 1 + 1.
  const double half = 20 * CV_PI / 180;
  const cv::Point apex(250, 50);
  const int h = 380;
  const int w = static_cast<int>(std::lround(h * std::tan(half)));
  const Contour triangle = {apex, {apex.x + w, apex.y + h}, {apex.x - w, apex.y + h}};
  EXPECT_EQ(scoreCorners({triangle}, allStrong()), 4);
  EXPECT_EQ(scoreCorners({triangle}, strongAt(apex)), 2);

  // Outlines add up; the outline list's order does not matter for the sum.
  EXPECT_EQ(scoreCorners({rectangle, triangle}, allStrong()), 8);
}

TEST(ScoreCorners, AngleThresholds) {
  struct Case {
    double angle;
    int score;
  };
  const Case cases[] = {{159, 1}, {160, 0}, {49, 2}, {50, 1}, {120, 1}, {10, 2}};
  const cv::Point q(400, 400);
  for (const Case& c : cases) {
    const Contour t = triangleWithAngle(q, c.angle);
    ASSERT_EQ(std::abs(vertexAngle(t[0], t[1], t[2])), static_cast<int>(c.angle));
    // Only the vertex under test lies on a strong edge.
    EXPECT_EQ(scoreCorners({t}, strongAt(q)), c.score) << "angle " << c.angle;
  }
}

TEST(ScoreCorners, NothingOffStrongEdgesOrOnDegenerateOutlines) {
  const Contour rectangle = {{100, 100}, {400, 100}, {400, 300}, {100, 300}};
  EXPECT_EQ(scoreCorners({rectangle}, cv::Mat::zeros(500, 500, CV_8UC1)), 0);
  // Only a vertex where the area is exactly 255 counts.
  EXPECT_EQ(scoreCorners({rectangle}, cv::Mat(500, 500, CV_8UC1, cv::Scalar(254))), 0);
  // Fewer than three vertices after simplification: nothing.
  EXPECT_EQ(scoreCorners({{}, {{10, 10}}, {{10, 10}, {200, 10}}, {{10, 10}, {100, 11}, {200, 10}}}, allStrong()), 0);
  // Vertices outside the area picture never count (and are never read).
  EXPECT_EQ(scoreCorners({{{-50, -50}, {600, -50}, {600, 600}}}, allStrong()), 0);
}
