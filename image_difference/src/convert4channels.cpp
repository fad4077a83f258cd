// Four channels onto three: transparent pixels white, the others darkened by their alpha.
#include "common/flatten_alpha.h"
#include "libPairCompare/libPairCompare.h"
#include "image_difference.h"

bool convert4channels(cv::Mat src, cv::Mat& dst) {
  if (!photoline::image_difference::hasPixels(src) || src.type() != CV_8UC4) return false;
  // Each colour byte c becomes the integer part of c * (a / 255) in double precision.
  dst = photoline::flattenAlpha(src);
  return true;
}
