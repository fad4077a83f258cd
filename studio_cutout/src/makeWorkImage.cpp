/*
 * Prepares the reduced, slightly blurred Lab copy, and the scale that leads back to full size.
 */
#include <algorithm>
#include <opencv2/imgproc.hpp>

#include "studio_cutout.h"

namespace photoline::studio_cutout {

WorkImage makeWorkImage(const cv::Mat& bgr, int maxSide) {
  WorkImage work;
  const int longer = std::max(bgr.cols, bgr.rows);
  cv::Mat small = bgr;
  if (longer > maxSide) {
    work.scale = static_cast<double>(longer) / maxSide;
    const cv::Size size(std::max(1, cvRound(bgr.cols / work.scale)), std::max(1, cvRound(bgr.rows / work.scale)));
    cv::resize(bgr, small, size, 0, 0, cv::INTER_AREA);
    // Rounding shifts the ratio, so it is taken again from the real width: 2000 x 3001 at maxSide
    // 1000 becomes 666 wide, scale 3.003.
    work.scale = static_cast<double>(bgr.cols) / size.width;
  }
  work.bgr = small;
  cv::Mat f;
  small.convertTo(f, CV_32F, 1.0 / 255);
  cv::cvtColor(f, work.lab, cv::COLOR_BGR2Lab);
  cv::GaussianBlur(work.lab, work.lab, cv::Size(0, 0), 0.8);
  return work;
}

}  // namespace photoline::studio_cutout
