#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "common/flatten_alpha.h"
#include "prepare.h"

namespace photoline::prepare {

cv::Mat readOnWhite(const std::string& path) {
  cv::Mat image;
  try {
    image = cv::imread(path, cv::IMREAD_UNCHANGED);
  } catch (const cv::Exception&) {
    return cv::Mat();
  }
  if (image.empty()) return image;
  if (image.depth() == CV_16U) {
    cv::Mat eight;
    image.convertTo(eight, CV_8U, 1.0 / 257.0);
    image = eight;
  } else if (image.depth() != CV_8U) {
    return cv::Mat();  // float and other sample types are no product photos
  }
  cv::Mat bgr;
  switch (image.channels()) {
    case 1: cv::cvtColor(image, bgr, cv::COLOR_GRAY2BGR); break;
    case 3: bgr = image; break;
    case 4: bgr = flattenAlpha(image); break;
    default: return cv::Mat();
  }
  return bgr;
}

cv::Rect productBox(const cv::Mat& onWhite) {
  cv::Mat channels[3];
  cv::split(onWhite, channels);
  cv::Mat darkest = cv::min(cv::min(channels[0], channels[1]), channels[2]);
  cv::Mat product = darkest <= kProductLevel;
  std::vector<cv::Point> points;
  cv::findNonZero(product, points);
  if (points.empty()) return cv::Rect();
  return cv::boundingRect(points);
}

bool isBlank(const cv::Mat& onWhite) {
  cv::Mat channels[3];
  cv::split(onWhite, channels);
  cv::Mat darkest = cv::min(cv::min(channels[0], channels[1]), channels[2]);
  const double product = cv::countNonZero(darkest <= kProductLevel);
  return product == 0 || product * 10000.0 < static_cast<double>(onWhite.total());
}

}  // namespace photoline::prepare
