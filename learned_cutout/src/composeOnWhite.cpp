/*
 * Blends each photo pixel with white, weighted by the cut-out's 8-bit alpha; a photo toBgr cannot
 * convert gives an empty image, an unusable cut-out a plain white one.
 */
#include <exception>

#include "learned_cutout.h"

namespace photoline::learned_cutout {

cv::Mat composeOnWhite(const cv::Mat& photo, const LearnedCutout& cutout) {
  try {
    const cv::Mat bgr = toBgr(photo);
    if (bgr.empty()) return cv::Mat();
    cv::Mat out(bgr.size(), CV_8UC3, cv::Scalar::all(255));
    if (!cutout.found || cutout.alpha.size() != bgr.size() || cutout.alpha.type() != CV_8UC1) return out;
    for (int y = 0; y < bgr.rows; ++y) {
      const cv::Vec3b* src = bgr.ptr<cv::Vec3b>(y);
      const uchar* a = cutout.alpha.ptr<uchar>(y);
      cv::Vec3b* dst = out.ptr<cv::Vec3b>(y);
      // Adding 127 before dividing rounds to nearest: value 100 at alpha 128 gives 45312 / 255 =
      // 177.
      for (int x = 0; x < bgr.cols; ++x)
        for (int c = 0; c < 3; ++c) dst[x][c] = static_cast<uchar>((src[x][c] * a[x] + 255 * (255 - a[x]) + 127) / 255);
    }
    return out;
  } catch (const std::exception&) {
    return cv::Mat();
  }
}

}  // namespace photoline::learned_cutout
