/*
 * Brings 8-bit grey, BGR or BGRA photos to three-channel BGR; other input gives an empty Mat.
 */
#include <opencv2/imgproc.hpp>

#include "learned_cutout.h"

namespace photoline::learned_cutout {

cv::Mat toBgr(const cv::Mat& photo) {
  if (photo.empty() || photo.depth() != CV_8U) return cv::Mat();
  cv::Mat bgr;
  switch (photo.channels()) {
    case 1: cv::cvtColor(photo, bgr, cv::COLOR_GRAY2BGR); return bgr;
    // Shares the caller's pixels, so the result must not be written to.
    case 3: return photo;
    case 4: cv::cvtColor(photo, bgr, cv::COLOR_BGRA2BGR); return bgr;
    default: return cv::Mat();
  }
}

}  // namespace photoline::learned_cutout
