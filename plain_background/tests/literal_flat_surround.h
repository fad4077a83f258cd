#pragma once
// The plain-background check as first written, for comparison in the tests.
#include <opencv2/core.hpp>

#include "plain_background.h"

namespace photoline::plain_background {

std::vector<int> literalFindAttachedContours(cv::Size size, const Contours& contours);
int literalMeasureOpenArea(const cv::Mat& fillMask, const Contours& contours);
int literalMeasureSurround(const cv::Mat& image, const std::vector<cv::Point>& points, cv::Mat& surroundMask);
// checkFlatSurround on an 8-bit three-channel image.
int literalCheckFlatSurround(const cv::Mat& image, cv::Mat& surroundMask);

}  // namespace photoline::plain_background
