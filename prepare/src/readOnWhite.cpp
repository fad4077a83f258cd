/*
 * Brings a photo to 8-bit BGR on white and finds the product in it as whatever is darker than
 * near-white. readOnWhite chains the isolated decode, eightBit and onWhite; an empty matrix means
 * the photo cannot be used. The speck, box and blank tests all rest on one productPixels mask and
 * expect that three-channel form.
 */
#include <algorithm>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "common/flatten_alpha.h"
#include "common/decode_worker.h"
#include "prepare.h"

namespace photoline::prepare {

cv::Mat eightBit(const cv::Mat& image) {
  if (image.depth() == CV_8U) return image;
  if (image.depth() != CV_16U) return cv::Mat();  // float and other sample types are no product photos
  cv::Mat eight;
  // 65535 / 257 is exactly 255, so white stays white.
  image.convertTo(eight, CV_8U, 1.0 / 257.0);
  return eight;
}

cv::Mat onWhite(const cv::Mat& image) {
  cv::Mat bgr;
  switch (image.channels()) {
    case 1: cv::cvtColor(image, bgr, cv::COLOR_GRAY2BGR); break;
    // Shares the input's pixels rather than copying them.
    case 3: bgr = image; break;
    case 4: bgr = flattenAlpha(image); break;
    default: return cv::Mat();
  }
  return bgr;
}

cv::Mat readOnWhite(const std::string& path) {
  const cv::Mat image = readImageIsolated(path, cv::IMREAD_UNCHANGED);  // in a worker: a crash costs this photo
  if (image.empty()) return image;
  const cv::Mat eight = eightBit(image);
  return eight.empty() ? eight : onWhite(eight);
}

namespace {

cv::Mat productPixels(const cv::Mat& onWhite) {
  cv::Mat channels[3];
  cv::split(onWhite, channels);
  // One dark channel is enough, so pure yellow (blue 0) counts as product.
  const cv::Mat darkest = cv::min(cv::min(channels[0], channels[1]), channels[2]);
  return darkest <= kProductLevel;
}

}  // namespace

cv::Mat removeSpecks(const cv::Mat& onWhite) {
  const cv::Mat product = productPixels(onWhite);
  cv::Mat labels, stats, centroids;
  const int count = cv::connectedComponentsWithStats(product, labels, stats, centroids, 8, CV_32S);
  int largest = 0;
  for (int i = 1; i < count; ++i) largest = std::max(largest, stats.at<int>(i, cv::CC_STAT_AREA));
  // Areas below 1 % of the largest go too: a largest of 50000 pixels raises the limit to 500,
  // unless kSpeckArea is higher.
  const int least = std::max(kSpeckArea, largest / 100);
  cv::Mat cleaned = onWhite.clone();
  // Label 0 is the background; its entry stays 0, so it is never painted.
  std::vector<char> speck(static_cast<std::size_t>(count), 0);
  bool any = false;
  for (int i = 1; i < count; ++i)
    if (stats.at<int>(i, cv::CC_STAT_AREA) < least) {
      speck[static_cast<std::size_t>(i)] = 1;
      any = true;
    }
  if (!any) return cleaned;
  for (int y = 0; y < labels.rows; ++y) {
    const int* row = labels.ptr<int>(y);
    cv::Vec3b* out = cleaned.ptr<cv::Vec3b>(y);
    for (int x = 0; x < labels.cols; ++x)
      if (speck[static_cast<std::size_t>(row[x])]) out[x] = cv::Vec3b(255, 255, 255);
  }
  return cleaned;
}

cv::Rect productBox(const cv::Mat& onWhite) {
  std::vector<cv::Point> points;
  cv::findNonZero(productPixels(onWhite), points);
  if (points.empty()) return cv::Rect();
  return cv::boundingRect(points);
}

bool isBlank(const cv::Mat& onWhite) {
  const double product = cv::countNonZero(productPixels(removeSpecks(onWhite)));
  // Blank means under one product pixel in 10000: at 1000 x 1000, 99 pixels are blank and 100 are
  // not.
  return product == 0 || product * 10000.0 < static_cast<double>(onWhite.total());
}

}  // namespace photoline::prepare
