// Where an alpha mask changes from clear to solid.
#include <opencv2/imgproc.hpp>

#include "alpha_check.h"

namespace photoline::alpha_check {

cv::Mat transitionZone(const cv::Mat& alpha) {
  cv::Mat mid, low, high;
  cv::inRange(alpha, cv::Scalar(kAlphaClear), cv::Scalar(kAlphaSolid), mid);
  cv::compare(alpha, kAlphaClear, low, cv::CMP_LT);
  cv::compare(alpha, kAlphaSolid, high, cv::CMP_GT);
  // One step of a 3 x 3 square: the ring just outside clear and solid areas.
  // Pixels outside the image never count as set.
  const cv::Mat kernel = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(3, 3));
  cv::Mat lowGrown, highGrown;
  cv::dilate(low, lowGrown, kernel);
  cv::dilate(high, highGrown, kernel);
  cv::Mat lowRing, highRing, zone;
  cv::subtract(lowGrown, low, lowRing);
  cv::subtract(highGrown, high, highRing);
  cv::add(mid, highRing, zone);
  cv::add(zone, lowRing, zone);
  return zone;
}

}  // namespace photoline::alpha_check
