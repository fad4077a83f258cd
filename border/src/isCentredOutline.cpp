#include <algorithm>
#include <cmath>

#include "border.h"

namespace photoline::border {

// Farthest vertex at most this many times as far from the centre as the nearest.
constexpr double kDistanceSpread = 1.16;

bool isCentredOutline(const std::vector<cv::Point>& outline, cv::Point centre) {
  if (outline.empty()) return false;
  double largest = 0;
  double smallest = INFINITY;
  for (const cv::Point& p : outline) {
    const double dx = p.x - centre.x, dy = p.y - centre.y;
    const double d = std::sqrt(dx * dx + dy * dy);
    largest = std::max(largest, d);
    smallest = std::min(smallest, d);
  }
  // A vertex on the centre itself makes the spread infinite.
  if (smallest == 0) return false;
  return largest / smallest <= kDistanceSpread;
}

}  // namespace photoline::border
