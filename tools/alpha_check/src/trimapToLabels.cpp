// The colour rule of a red/blue trimap.
#include "alpha_check.h"

namespace photoline::alpha_check {

// Labels each pixel by testing its own channels against zero, with no threshold; rows are read as
// Vec3b, so the input must be 8-bit three-channel BGR.
cv::Mat trimapToLabels(const cv::Mat& trimapBgr) {
  cv::Mat labels = cv::Mat::zeros(trimapBgr.size(), CV_8UC1);
  for (int y = 0; y < trimapBgr.rows; ++y) {
    const cv::Vec3b* in = trimapBgr.ptr<cv::Vec3b>(y);
    uchar* out = labels.ptr<uchar>(y);
    for (int x = 0; x < trimapBgr.cols; ++x) {
      const uchar b = in[x][0], g = in[x][1], r = in[x][2];
      // Red is tested first, so white becomes 128, not 255.
      if (r != 0)
        out[x] = kLabelUncertain;
      else if (g != 0 && b != 0)
        out[x] = kLabelForeground;
      else
        out[x] = kLabelBackground;
    }
  }
  return labels;
}

}  // namespace photoline::alpha_check
