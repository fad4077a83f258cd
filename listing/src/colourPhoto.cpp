#include <opencv2/imgproc.hpp>

#include "listing.h"

namespace photoline::listing {

cv::Mat colourPhoto(const cv::Mat& image) {
  if (image.empty()) return {};
  cv::Mat eight = image;
  if (image.depth() == CV_16U) image.convertTo(eight, CV_8U, 1.0 / 257.0);
  else if (image.depth() != CV_8U) return {};
  if (eight.channels() == 3) return eight;
  cv::Mat bgr;
  if (eight.channels() == 1) {
    cv::cvtColor(eight, bgr, cv::COLOR_GRAY2BGR);
  } else if (eight.channels() == 4) {
    // Lay the photo on white: a transparent backdrop is a white one.
    std::vector<cv::Mat> planes;
    cv::split(eight, planes);
    cv::Mat alpha;
    planes[3].convertTo(alpha, CV_32F, 1.0 / 255.0);
    cv::Mat merged;
    cv::merge(std::vector<cv::Mat>{planes[0], planes[1], planes[2]}, merged);
    cv::Mat f;
    merged.convertTo(f, CV_32FC3);
    cv::Mat a3;
    cv::merge(std::vector<cv::Mat>{alpha, alpha, alpha}, a3);
    cv::Mat out = f.mul(a3) + (cv::Scalar::all(1.0) - a3) * 255.0;
    out.convertTo(bgr, CV_8UC3);
  } else {
    return {};
  }
  return bgr;
}

}  // namespace photoline::listing
