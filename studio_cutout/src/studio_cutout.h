#pragma once
// The stages of the studio cut-out.
#include <opencv2/core.hpp>

#include "StudioLift/StudioLift.h"

namespace photoline::studio_cutout {

// The photo as 8-bit BGR (grey spread to three channels, alpha dropped);
// empty for an empty picture or another depth.
cv::Mat toBgr(const cv::Mat& image);

}  // namespace photoline::studio_cutout
