// Both images to three channels, then the difference picture and its count.
#include "libPairCompare/libPairCompare.h"
#include "image_difference.h"

namespace photoline::image_difference {
namespace {
constexpr int kDone = 0;
constexpr int kNotMade = 1;
}  // namespace

int compareImages(cv::Mat first, cv::Mat second, cv::Mat& result, int threshold, long long& differing) {
  // first and second are our own headers: make3channels replaces them, never
  // the caller's pixels.
  if (!make3channels(first) || !make3channels(second)) return kNotMade;
  return paintDifferences(first, second, result, threshold, differing) ? kDone : kNotMade;
}

}  // namespace photoline::image_difference
