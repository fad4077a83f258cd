#pragma once
// Internal pieces of the skin share.
#include <opencv2/core.hpp>

#include "DermaPatch/CBlobResult.h"

namespace photoline::human_model {

struct SkinShare {
  bool hasSkin = false;  // at least one skin blob
  int percent = 0;       // summed blob area as a truncated percentage of the frame, 0 without blobs
};

// The share of the image's frame that the skin blobs found in it cover.
SkinShare skinShare(const CBlobResult& blobs, const cv::Mat& image);

}  // namespace photoline::human_model
