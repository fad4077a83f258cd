/*
 * Brings a mask of any size to the photo's size by fitting it to a shrunken photo and applying the
 * fit to the full one. Guide and mask must share the working size before guidedCoefficients runs,
 * and its results are enlarged only if the photo was shrunk. Unusable input or an exception gives
 * an empty image.
 */
#include <algorithm>
#include <cmath>
#include <exception>

#include <opencv2/imgproc.hpp>

#include "learned_cutout.h"

namespace photoline::learned_cutout {

// The fast guided filter: the coefficients at the working size, bilinearly
// brought to full size and applied to the full-size photo, so edges follow the
// photo's own pixels while the cost stays that of the working size.
cv::Mat guidedUpsample(const cv::Mat& photo, const cv::Mat& mask, const UpsampleOptions& options) {
  try {
    const cv::Mat bgr = toBgr(photo);
    if (bgr.empty() || mask.empty() || mask.channels() != 1) return cv::Mat();
    cv::Mat p;
    mask.convertTo(p, CV_32F, mask.depth() == CV_8U ? 1.0 / 255 : 1.0);

    const int longSide = std::max(bgr.cols, bgr.rows);
    // Capped at 1, so a small photo is not enlarged: 4000 x 3000 at workingSide 1024 gives 0.256
    // and a working size of 1024 x 768.
    const double scale = std::min(1.0, static_cast<double>(std::max(16, options.workingSide)) / longSide);
    const cv::Size working(std::max(1, static_cast<int>(std::lround(bgr.cols * scale))),
                           std::max(1, static_cast<int>(std::lround(bgr.rows * scale))));
    cv::Mat guide;
    if (working == bgr.size())
      guide = bgr;
    else
      cv::resize(bgr, guide, working, 0, 0, cv::INTER_AREA);
    // The guide may share bgr's pixels here; converting to another type allocates new ones, so bgr
    // stays 8-bit for the final loop.
    guide.convertTo(guide, CV_32FC3, 1.0 / 255);
    cv::resize(p, p, working, 0, 0, cv::INTER_LINEAR);

    // The share is of the full long side, then scaled: 0.003 * 4000 * 0.256 is 3.07, so 3 working
    // pixels.
    const int radius = std::max(1, static_cast<int>(std::lround(options.radius * longSide * scale)));
    cv::Mat a, b;
    guidedCoefficients(guide, p, radius, options.eps, a, b);
    if (working != bgr.size()) {
      cv::resize(a, a, bgr.size(), 0, 0, cv::INTER_LINEAR);
      cv::resize(b, b, bgr.size(), 0, 0, cv::INTER_LINEAR);
    }
    cv::Mat out(bgr.size(), CV_32F);
    constexpr float kUnit = 1.0f / 255;
    for (int y = 0; y < bgr.rows; ++y) {
      const cv::Vec3b* px = bgr.ptr<cv::Vec3b>(y);
      const cv::Vec3f* ar = a.ptr<cv::Vec3f>(y);
      const float* br = b.ptr<float>(y);
      float* q = out.ptr<float>(y);
      for (int x = 0; x < bgr.cols; ++x) {
        // The fit was made on values / 255, so the pixel terms are scaled by kUnit while b,
        // already in mask units, is not.
        const float v = (ar[x][0] * px[x][0] + ar[x][1] * px[x][1] + ar[x][2] * px[x][2]) * kUnit + br[x];
        // A linear fit can overshoot near strong edges, hence the clamp.
        q[x] = std::min(1.0f, std::max(0.0f, v));
      }
    }
    return out;
  } catch (const std::exception&) {
    return cv::Mat();
  }
}

}  // namespace photoline::learned_cutout
