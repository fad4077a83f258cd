#include "common/flatten_alpha.h"

#include <opencv2/core.hpp>

namespace photoline {

cv::Mat flattenAlpha(const cv::Mat& fourChannel) {
  CV_Assert(fourChannel.type() == CV_8UC4);
  cv::Mat out(fourChannel.rows, fourChannel.cols, CV_8UC3);
  for (int y = 0; y < fourChannel.rows; ++y) {
    const uchar* src = fourChannel.ptr<uchar>(y);
    uchar* dst = out.ptr<uchar>(y);
    for (int x = 0; x < fourChannel.cols; ++x, src += 4, dst += 3) {
      const uchar a = src[3];
      if (a == 0) {
        dst[0] = dst[1] = dst[2] = 255;
        continue;
      }
      // Double precision, then truncation: c * (a / 255) never exceeds c.
      const double scale = a / 255.0;
      for (int c = 0; c < 3; ++c) dst[c] = static_cast<uchar>(static_cast<int>(src[c] * scale));
    }
  }
  return out;
}

}  // namespace photoline
