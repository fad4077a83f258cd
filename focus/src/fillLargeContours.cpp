#include <algorithm>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "focus.h"

namespace photoline::focus {

// A contour is large when it encloses more than this many pixels (25 x 25).
constexpr double kLargeContourArea = 625;

LargeRegions fillLargeContours(cv::Mat& mask, uchar value) {
  std::vector<std::vector<cv::Point>> contours;
  cv::findContours(mask, contours, cv::RETR_LIST, cv::CHAIN_APPROX_SIMPLE);
  LargeRegions regions;
  regions.box = {mask.cols, mask.rows, 0, 0};
  regions.filled = cv::Mat::zeros(mask.size(), CV_8UC1);
  for (const auto& contour : contours) {
    if (cv::contourArea(contour) <= kLargeContourArea) continue;
    for (const cv::Point& p : contour) {
      regions.box.x1 = std::min(regions.box.x1, p.x);
      regions.box.y1 = std::min(regions.box.y1, p.y);
      regions.box.x2 = std::max(regions.box.x2, p.x);
      regions.box.y2 = std::max(regions.box.y2, p.y);
    }
    // Each contour on its own, so that a hole's outline fills rather than cuts its surroundings.
    const std::vector<std::vector<cv::Point>> one{contour};
    cv::fillPoly(mask, one, cv::Scalar(value), cv::LINE_8);
    cv::fillPoly(regions.filled, one, cv::Scalar(255), cv::LINE_8);
  }
  return regions;
}

}  // namespace photoline::focus
