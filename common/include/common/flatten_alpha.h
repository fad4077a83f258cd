#pragma once
#include <opencv2/core.hpp>

namespace photoline {

// Four-channel 8-bit image to three channels: alpha 0 becomes white, any other
// pixel keeps each of its first three bytes c as the integer part of c * (a / 255).
cv::Mat flattenAlpha(const cv::Mat& fourChannel);

}  // namespace photoline
