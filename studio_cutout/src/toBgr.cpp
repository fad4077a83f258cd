/*
 * Brings 8-bit grey, BGR or BGRA pictures to BGR; three-channel input comes back as another header
 * on the caller's pixels, without a copy.
 */
#include <opencv2/imgproc.hpp>

#include "studio_cutout.h"

namespace photoline::studio_cutout {

cv::Mat toBgr(const cv::Mat& image) {
  if (image.empty() || image.depth() != CV_8U) return cv::Mat();
  cv::Mat bgr;
  switch (image.channels()) {
    case 1: cv::cvtColor(image, bgr, cv::COLOR_GRAY2BGR); break;
    case 3: bgr = image; break;
    case 4: cv::cvtColor(image, bgr, cv::COLOR_BGRA2BGR); break;
    default: return cv::Mat();
  }
  return bgr;
}

}  // namespace photoline::studio_cutout
