// Entry point: both images to three channels, then the difference picture.
#include "libPairCompare/libPairCompare.h"

namespace {
constexpr int kDone = 0;
constexpr int kNotMade = 1;
}  // namespace

int findDifferences(cv::Mat first, cv::Mat second, cv::Mat& result, int threshold) {
  // first and second are our own headers: make3channels replaces them, never
  // the caller's pixels.
  if (!make3channels(first) || !make3channels(second)) return kNotMade;
  return diffImages(first, second, result, threshold) ? kDone : kNotMade;
}
