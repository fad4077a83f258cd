#include <algorithm>
#include <cmath>

#include <opencv2/imgproc.hpp>

#include "plain_background.h"

namespace photoline::plain_background {
namespace {

// Contours of at least this area are the product's or the background's own outlines.
constexpr double kBigContourArea = 3600.0;
// A small contour is attached when one of its points has a big outline within the
// 20 x 20 window from 10 pixels before to 9 after it, in x and in y.
constexpr int kWindowBefore = 10;
constexpr int kWindowAfter = 9;
constexpr uchar kOutline = 255;

bool nearOutline(const cv::Mat& canvas, const cv::Point& p) {
  const int top = std::max(p.y - kWindowBefore, 0);
  const int bottom = std::min(p.y + kWindowAfter, canvas.rows - 1);
  const int left = std::max(p.x - kWindowBefore, 0);
  const int right = std::min(p.x + kWindowAfter, canvas.cols - 1);
  for (int y = top; y <= bottom; ++y) {
    const uchar* row = canvas.ptr<uchar>(y);
    for (int x = left; x <= right; ++x)
      if (row[x] == kOutline) return true;
  }
  return false;
}

}  // namespace

std::vector<int> attachedContours(cv::Size size, const Contours& contours, const std::vector<double>& areas) {
  cv::Mat canvas = cv::Mat::zeros(size, CV_8UC1);
  std::vector<bool> big(contours.size(), false);
  for (std::size_t i = 0; i < contours.size(); ++i) {
    if (areas[i] < kBigContourArea) continue;
    cv::drawContours(canvas, contours, static_cast<int>(i), cv::Scalar(kOutline), 1, cv::LINE_8);
    big[i] = true;
  }
  std::vector<int> attached;
  for (std::size_t i = 0; i < contours.size(); ++i) {
    if (big[i]) continue;
    for (const cv::Point& p : contours[i]) {
      if (nearOutline(canvas, p)) {
        attached.push_back(static_cast<int>(i));
        break;
      }
    }
  }
  return attached;
}

std::vector<int> findAttachedContours(cv::Size size, const Contours& contours) {
  std::vector<double> areas;
  areas.reserve(contours.size());
  for (const auto& c : contours) areas.push_back(std::fabs(cv::contourArea(c)));
  return attachedContours(size, contours, areas);
}

}  // namespace photoline::plain_background
