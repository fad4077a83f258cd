#include <opencv2/imgproc.hpp>

#include "border.h"

namespace photoline::border {

// A border covers more than 1 / 1.6 (62.5 %) of the picture ...
constexpr double kSmallestShare = 1.6;
// ... but less than 99 % of each side (98.01 % of the area).
constexpr double kSideShare = 0.99;
// Four corners are right angles when no tested cosine reaches this.
constexpr double kRightAngleCosine = 0.2;

bool isBorderOutline(const std::vector<cv::Point>& outline, cv::Size image) {
  const int C = image.width;
  const int R = image.height;
  const double a = cv::contourArea(outline);
  const bool large = a > (C * R) / kSmallestShare;  // the product in 32-bit integers
  const bool whole = !(a < (C * kSideShare) * (R * kSideShare));
  if (!large || whole || !cv::isContourConvex(outline)) return false;
  if (outline.size() < 4) return false;
  if (!isCentredOutline(outline, cv::Point(C / 2, R / 2))) return false;
  // Five or more vertices: no corner test.
  if (outline.size() == 4 && !(largestCornerCosine(outline) < kRightAngleCosine)) return false;
  return true;
}

}  // namespace photoline::border
