#pragma once
// The skin search's mask as first written (full-size float HSV and YCrCb
// copies), for comparison in the tests.
#include <opencv2/core.hpp>

namespace dermapatch {
cv::Mat literalSkinMask(const cv::Mat& image);
}
