// Target size and the refusals shared by the resamplers.
#include <algorithm>
#include <climits>
#include <cstdio>

#include "downsampling.h"

namespace photoline::downsampling {
namespace {

// float to int, truncated; a value beyond int saturates (it is refused later
// as larger than the source) instead of overflowing.
int truncateToInt(float value) {
  constexpr float kIntLimit = 2147483648.0f;  // 2^31
  return value >= kIntLimit ? INT_MAX : static_cast<int>(value);
}

}  // namespace

cv::Size targetSize(int rows, int cols, int maxSide) {
  if (maxSide <= 0 || rows <= 0 || cols <= 0) return {0, 0};
  // Single precision throughout: 600 x 400 at 250 gives 249 x 166.
  const float x = static_cast<float>(std::max(rows, cols)) / static_cast<float>(maxSide);
  return {truncateToInt(static_cast<float>(cols) / x), truncateToInt(static_cast<float>(rows) / x)};
}

bool canResample(const cv::Mat& source, cv::Size target, double sx, double sy) {
  if (target.width < 1 || target.height < 1) {
    std::printf("Can not resize to 0 width or height");
    return false;
  }
  if (sx < 1 || sy < 1) {
    std::printf("Only support for downsampling");
    return false;
  }
  // The resamplers add one byte per sample; wider samples would be misread.
  if (source.depth() != CV_8U) {
    std::printf("Only support for 8-bit samples");
    return false;
  }
  return true;
}

}  // namespace photoline::downsampling
