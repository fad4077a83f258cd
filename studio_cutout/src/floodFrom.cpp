#include <opencv2/imgproc.hpp>
#include <vector>

#include "studio_cutout.h"

namespace photoline::studio_cutout {

cv::Mat floodFrom(const cv::Mat& seed, const cv::Mat& pass) {
  cv::Mat labels;
  const int n = cv::connectedComponents(pass, labels, 8, CV_32S);
  std::vector<uchar> reached(static_cast<std::size_t>(n), 0);
  for (int y = 0; y < seed.rows; ++y) {
    const uchar* s = seed.ptr<uchar>(y);
    const int* l = labels.ptr<int>(y);
    for (int x = 0; x < seed.cols; ++x)
      if (s[x] && l[x] > 0) reached[static_cast<std::size_t>(l[x])] = 255;
  }
  cv::Mat out(pass.size(), CV_8U);
  for (int y = 0; y < pass.rows; ++y) {
    const int* l = labels.ptr<int>(y);
    uchar* o = out.ptr<uchar>(y);
    for (int x = 0; x < pass.cols; ++x) o[x] = reached[static_cast<std::size_t>(l[x])];
  }
  return out;
}

cv::Mat borderBand(cv::Size size, int width) {
  cv::Mat band(size, CV_8U, cv::Scalar(255));
  const int w = std::min(width, std::min(size.width, size.height) / 2 - 1);
  if (w >= 1) band(cv::Rect(w, w, size.width - 2 * w, size.height - 2 * w)).setTo(0);
  return band;
}

}  // namespace photoline::studio_cutout
