#include <cmath>
#include <cstdlib>

#include <opencv2/imgproc.hpp>

#include "complexity.h"

namespace photoline::complexity {

namespace {

// Outlines are simplified this much before their vertices are scored.
constexpr double kScoreEpsilon = 2.0;
// A vertex below this angle is a corner...
constexpr int kCornerAngle = 160;
// ...and below this a sharp one, worth double.
constexpr int kSharpAngle = 50;

}  // namespace

int vertexAngle(cv::Point p, cv::Point q, cv::Point r) {
  const cv::Point u = q - p;
  const cv::Point w = q - r;
  const int cross = u.x * w.y - u.y * w.x;
  const int dot = u.x * w.x + u.y * w.y;
  const float radians = std::atan2(static_cast<float>(cross), static_cast<float>(dot));
  // Degrees with the factor 180 / 3.14 rather than pi (a straight line gives
  // 180.09, rounded to 180), rounded half up.
  int angle = static_cast<int>(std::floor(static_cast<double>(radians * 180.0f) / 3.14 + 0.5));
  if (std::abs(angle) > 180) angle = 360 - std::abs(angle);
  return angle;
}

int scoreCorners(const ContourList& outlines, const cv::Mat& strongArea) {
  int sum = 0;
  for (const Contour& outline : outlines) {
    if (outline.empty()) continue;
    Contour v;
    cv::approxPolyDP(outline, v, kScoreEpsilon, true);
    const std::size_t n = v.size();
    if (n < 3) continue;
    // Every vertex once, each with its two neighbours on the closed polygon.
    for (std::size_t k = 0; k < n; ++k) {
      const cv::Point& previous = v[k];
      const cv::Point& vertex = v[(k + 1) % n];
      const cv::Point& next = v[(k + 2) % n];
      const int a = std::abs(vertexAngle(previous, vertex, next));
      if (a >= kCornerAngle) continue;
      const bool inside = vertex.x >= 0 && vertex.y >= 0 && vertex.x < strongArea.cols && vertex.y < strongArea.rows;
      if (inside && strongArea.at<uchar>(vertex) == 255) sum += a < kSharpAngle ? 2 : 1;
    }
  }
  return sum;
}

}  // namespace photoline::complexity
