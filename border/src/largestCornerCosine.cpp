#include <algorithm>
#include <cmath>

#include "border.h"

namespace photoline::border {

namespace {

// Cosine of the angle at `at` between the edges towards `a` and `b`.
double cornerCosine(cv::Point a, cv::Point b, cv::Point at) {
  const double dx1 = a.x - at.x, dy1 = a.y - at.y;
  const double dx2 = b.x - at.x, dy2 = b.y - at.y;
  return (dx1 * dx2 + dy1 * dy2) / std::sqrt((dx1 * dx1 + dy1 * dy1) * (dx2 * dx2 + dy2 * dy2) + 1e-10);
}

}  // namespace

double largestCornerCosine(const std::vector<cv::Point>& quad) {
  // The angle at vertex 0 is not looked at.
  double largest = 0;
  for (std::size_t j = 1; j < 4; ++j)
    largest = std::max(largest, std::abs(cornerCosine(quad[j - 1], quad[(j + 1) % 4], quad[j])));
  return largest;
}

}  // namespace photoline::border
