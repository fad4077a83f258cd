#pragma once
#include <opencv2/core.hpp>

namespace photoline::image_difference {

// True when the matrix holds at least one element.
inline bool hasPixels(const cv::Mat& image) { return image.data != nullptr && image.total() != 0; }

// diffImages, also giving the number of pixels painted as differing (the
// area outside either image compared as magenta); differing is set only when
// the picture is made.
bool paintDifferences(const cv::Mat& first, const cv::Mat& second, cv::Mat& result, int threshold, long long& differing);

// findDifferences, also giving that number.
int compareImages(cv::Mat first, cv::Mat second, cv::Mat& result, int threshold, long long& differing);

}  // namespace photoline::image_difference
