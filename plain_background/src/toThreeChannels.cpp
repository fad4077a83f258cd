#include <opencv2/imgproc.hpp>

#include "common/flatten_alpha.h"
#include "plain_background.h"

namespace photoline::plain_background {

bool toThreeChannels(const cv::Mat& image, cv::Mat& bgr) {
  // Both checks read pixels as bytes: other sample depths are not photos they handle.
  if (image.empty() || image.depth() != CV_8U) return false;
  switch (image.channels()) {
    case 1:
      cv::cvtColor(image, bgr, cv::COLOR_GRAY2BGR);
      return true;
    case 3:
      bgr = image;
      return true;
    case 4:
      bgr = flattenAlpha(image);
      return true;
    default:
      return false;
  }
}

}  // namespace photoline::plain_background
