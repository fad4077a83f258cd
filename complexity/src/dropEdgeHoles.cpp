#include <opencv2/imgproc.hpp>

#include "complexity.h"

namespace photoline::complexity {

namespace {

// A hole with this many strong-edge pixels off its own outline is texture,
// not background.
constexpr int kMaxStrongPixels = 100;

}  // namespace

ContourList dropEdgeHoles(const ContourList& holes, const cv::Mat& strongMask) {
  CV_Assert(strongMask.type() == CV_8UC1);
  ContourList kept;
  const cv::Mat strong = strongMask == 255;
  for (const Contour& hole : holes) {
    const ContourList one{hole};
    cv::Mat filled = cv::Mat::zeros(strongMask.size(), CV_8UC1);
    cv::Mat outline = cv::Mat::zeros(strongMask.size(), CV_8UC1);
    cv::drawContours(filled, one, 0, cv::Scalar(255), cv::FILLED, cv::LINE_8);
    cv::drawContours(outline, one, 0, cv::Scalar(255), 0, cv::LINE_8);  // one-pixel closed line
    const int count = cv::countNonZero((filled == 255) & strong & (outline != 255));
    if (count < kMaxStrongPixels) kept.push_back(hole);
  }
  return kept;
}

}  // namespace photoline::complexity
