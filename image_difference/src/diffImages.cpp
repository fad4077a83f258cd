// The difference picture of two BGR images.
#include "libPairCompare/libPairCompare.h"
#include "image_difference.h"

bool diffImages(cv::Mat first, cv::Mat second, cv::Mat& result, int threshold) {
  long long differing = 0;
  return photoline::image_difference::paintDifferences(first, second, result, threshold, differing);
}
