/*
 * Blends the photo over white by the cut-out's alpha, with the white first darkened by a kept
 * shadow's shade. A picture that toBgr turns into nothing, or a standard exception, gives an empty
 * matrix, while a cut-out without a product or with an alpha of another size or type gives plain
 * white.
 */
#include "StudioLift/StudioLift.h"

#include <exception>

#include "studio_cutout.h"

namespace photoline::studio_cutout {

cv::Mat composeOnWhite(const cv::Mat& image, const StudioCutout& cutout) {
  try {
    const cv::Mat bgr = toBgr(image);
    if (bgr.empty()) return cv::Mat();
    cv::Mat out(bgr.size(), CV_8UC3, cv::Scalar::all(255));
    const bool haveAlpha = cutout.alpha.size() == bgr.size() && cutout.alpha.type() == CV_8UC1;
    const bool haveShade = cutout.shade.size() == bgr.size() && cutout.shade.type() == CV_8UC1;
    if (!cutout.found || !haveAlpha) return out;
    for (int y = 0; y < bgr.rows; ++y) {
      const cv::Vec3b* src = bgr.ptr<cv::Vec3b>(y);
      const uchar* a = cutout.alpha.ptr<uchar>(y);
      const uchar* s = haveShade ? cutout.shade.ptr<uchar>(y) : nullptr;
      cv::Vec3b* dst = out.ptr<cv::Vec3b>(y);
      for (int x = 0; x < bgr.cols; ++x) {
        const int under = s ? 255 - s[x] : 255;  // the white, darkened by a kept shadow
        // The weights sum to 255, and + 127 rounds: source 100 at alpha 128 over white gives 45312
        // / 255 = 177.
        for (int c = 0; c < 3; ++c)
          dst[x][c] = static_cast<uchar>((src[x][c] * a[x] + under * (255 - a[x]) + 127) / 255);
      }
    }
    return out;
  } catch (const std::exception&) {
    return cv::Mat();
  }
}

}  // namespace photoline::studio_cutout
