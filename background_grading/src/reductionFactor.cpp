#include <algorithm>

#include "background_grading.h"

namespace photoline::background_grading {
namespace {

// The longer side the picture is reduced to.
constexpr float kWorkingSide = 500.0f;
// Pictures with a side below this are not reduced.
constexpr int kNarrowSide = 200;

}  // namespace

float reductionFactor(int width, int height) {
  // Single precision, as the reduction and the margin scaling use it.
  float factor = static_cast<float>(std::max(width, height)) / kWorkingSide;
  if (width < kWorkingSide && height < kWorkingSide) factor = 1.0f;
  if (width < kNarrowSide || height < kNarrowSide) factor = 1.0f;
  return factor;
}

int scaleMargin(int margin, float factor) {
  if (margin < 0) return margin;
  return static_cast<int>(static_cast<float>(margin) * factor);
}

}  // namespace photoline::background_grading
