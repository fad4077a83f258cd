#pragma once
#include <opencv2/core.hpp>

namespace photoline::image_difference {

// True when the matrix holds at least one element.
inline bool hasPixels(const cv::Mat& image) { return image.data != nullptr && image.total() != 0; }

}  // namespace photoline::image_difference
