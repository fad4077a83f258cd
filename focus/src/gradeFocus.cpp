#include <algorithm>
#include <cmath>
#include <limits>

#include "focus.h"

namespace photoline::focus {

// Below this share of strong to weak pixels nothing is sharp; above the other, everything is.
constexpr double kNoSharpRatio = 0.01;
constexpr double kSharpRatio = 2;
// Shares of the weak box that the two boxes' intersection must cover.
constexpr double kMostlyCovered = 0.85;
constexpr double kLargelyCovered = 0.8;
// Largest weak-box to intersection area quotient, and centre distance in pixels.
constexpr double kAreaQuotient = 1.3;
constexpr double kCentreDistance = 20;

namespace {

// Some corner has weak pixels but no strong ones: the blur reaches part of the detail.
bool weakOnlyCorner(const CornerCounts& strong, const CornerCounts& weak) {
  return (strong.bottomLeft == 0 && weak.bottomLeft > 0) || (strong.topLeft == 0 && weak.topLeft > 0) ||
         (strong.topRight == 0 && weak.topRight > 0) || (strong.bottomRight == 0 && weak.bottomRight > 0);
}

// a / b in single precision; a zero divisor gives the IEEE result, spelt out.
float quotient(int a, int b) {
  if (b != 0) return static_cast<float>(a) / static_cast<float>(b);
  if (a > 0) return std::numeric_limits<float>::infinity();
  if (a < 0) return -std::numeric_limits<float>::infinity();
  return std::numeric_limits<float>::quiet_NaN();
}

}  // namespace

int gradeFocus(const FocusEvidence& e) {
  if (e.strongCount == 0) return 0;
  const float ratio = quotient(e.strongCount, e.weakCount);  // no weak pixels: infinite
  if (ratio < kNoSharpRatio) return 0;
  if (ratio > kSharpRatio) return 2;

  // Intersection of the two boxes, not clamped: disjoint or inverted boxes give
  // zero or negative areas, and the tests below take them as they are.
  const RegionBox& s = e.strongBox;
  const RegionBox& w = e.weakBox;
  const int ix1 = std::max(s.x1, w.x1);
  const int iy1 = std::max(s.y1, w.y1);
  const int ix2 = std::min(s.x2, w.x2);
  const int iy2 = std::min(s.y2, w.y2);
  const int interArea = (iy2 - iy1) * (ix2 - ix1);
  const int weakArea = (w.y2 - w.y1) * (w.x2 - w.x1);

  if (interArea > kMostlyCovered * weakArea && !weakOnlyCorner(e.strongCorners, e.weakCorners)) return 2;

  // Integer halving toward zero, then the distance in single precision.
  const float dx = static_cast<float>((ix1 + ix2) / 2 - (w.x1 + w.x2) / 2);
  const float dy = static_cast<float>((iy1 + iy2) / 2 - (w.y1 + w.y2) / 2);
  const float dist = std::sqrt(dx * dx + dy * dy);

  if (interArea > kLargelyCovered * weakArea && ratio > 1 && dist < kCentreDistance) return 2;
  if (quotient(weakArea, interArea) < kAreaQuotient && weakArea != 0 && dist < kCentreDistance) return 2;
  return 1;
}

}  // namespace photoline::focus
