// Entry point: both images to three channels, then the difference picture.
#include "libPairCompare/libPairCompare.h"
#include "image_difference.h"

int findDifferences(cv::Mat first, cv::Mat second, cv::Mat& result, int threshold) {
  long long differing = 0;
  return photoline::image_difference::compareImages(first, second, result, threshold, differing);
}
