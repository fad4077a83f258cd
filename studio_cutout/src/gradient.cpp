/*
 * Measures local colour change as one gradient length over all three Lab channels.
 */
#include <opencv2/imgproc.hpp>

#include "studio_cutout.h"

namespace photoline::studio_cutout {

cv::Mat gradient(const cv::Mat& lab) {
  cv::Mat gx, gy;
  cv::Sobel(lab, gx, CV_32F, 1, 0, 3, 1.0 / 8, 0, cv::BORDER_REPLICATE);
  cv::Sobel(lab, gy, CV_32F, 0, 1, 3, 1.0 / 8, 0, cv::BORDER_REPLICATE);
  cv::Mat out(lab.size(), CV_32F);
  for (int y = 0; y < lab.rows; ++y) {
    const cv::Vec3f* a = gx.ptr<cv::Vec3f>(y);
    const cv::Vec3f* b = gy.ptr<cv::Vec3f>(y);
    float* o = out.ptr<float>(y);
    // The 1/8 turns Sobel's sum into change per pixel; doubled, a ramp of 1 per pixel gives 2.
    for (int x = 0; x < lab.cols; ++x) o[x] = 2.0f * std::sqrt(a[x].dot(a[x]) + b[x].dot(b[x]));
  }
  return out;
}

}  // namespace photoline::studio_cutout
