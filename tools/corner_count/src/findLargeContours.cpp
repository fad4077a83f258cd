// The outlines of a mask worth counting.
#include <cmath>

#include <opencv2/imgproc.hpp>

#include "corner_count.h"

namespace photoline::corner_count {
namespace {
// Smaller outlines (specks) are left out.
constexpr double kSmallestArea = 30.0;
}  // namespace

std::vector<std::vector<cv::Point>> findLargeContours(const cv::Mat& mask) {
  // Tracing may write into its input: work on a copy.
  cv::Mat scratch = mask.clone();
  std::vector<std::vector<cv::Point>> traced;
  cv::findContours(scratch, traced, cv::RETR_LIST, cv::CHAIN_APPROX_NONE);
  std::vector<std::vector<cv::Point>> kept;
  for (auto& contour : traced)
    if (std::fabs(cv::contourArea(contour)) >= kSmallestArea) kept.push_back(std::move(contour));
  return kept;
}

}  // namespace photoline::corner_count
