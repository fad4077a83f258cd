/*
 * Traces contours on a private copy with a cleared frame, so a shape touching the picture's edge
 * loses its outermost pixels first.
 */
#include <opencv2/imgproc.hpp>

#include "contours/contour_utils.h"

namespace photoline::contours {

ContourList extractContours(const cv::Mat& picture, int mode, int method, std::vector<cv::Vec4i>* hierarchy) {
  ContourList contours;
  if (picture.empty()) {
    // Emptied too, so a reused vector does not keep entries from an earlier picture.
    if (hierarchy != nullptr) hierarchy->clear();
    return contours;
  }
  // The outermost one-pixel frame always counts as background.
  cv::Mat scratch = picture.clone();
  cv::rectangle(scratch, cv::Rect(0, 0, scratch.cols, scratch.rows), cv::Scalar::all(0), 1, cv::LINE_8);
  if (hierarchy != nullptr) {
    cv::findContours(scratch, contours, *hierarchy, mode, method);
  } else {
    cv::findContours(scratch, contours, mode, method);
  }
  return contours;
}

}  // namespace photoline::contours
