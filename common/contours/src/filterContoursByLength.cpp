#include <opencv2/imgproc.hpp>

#include "contours/contour_utils.h"
#include "contours/edge_repair.h"

namespace photoline::contours {

namespace {

// Seed of the label colours: the same colours on every call.
constexpr std::uint64_t kLabelSeed = 123456789;

}  // namespace

LengthFiltered filterContoursByLength(const cv::Mat& edges, int minLength, int maxShortLength) {
  std::vector<cv::Vec4i> hierarchy;
  const ContourList contours = extractContours(edges, cv::RETR_CCOMP, cv::CHAIN_APPROX_SIMPLE, &hierarchy);
  LengthFiltered out;
  out.kept = cv::Mat::zeros(edges.size(), CV_8UC1);
  out.shortMap = cv::Mat::zeros(edges.size(), CV_8UC1);
  out.labelPicture = cv::Mat::zeros(edges.size(), CV_8UC3);
  cv::RNG rng(kLabelSeed);
  for (int i = 0; i < static_cast<int>(contours.size()); ++i) {
    const int length = polylineLength(contours[i]);
    if (length > minLength) {
      cv::drawContours(out.kept, contours, i, cv::Scalar(255), 1, cv::LINE_8, hierarchy, 0);
      if (length < maxShortLength)
        cv::drawContours(out.shortMap, contours, i, cv::Scalar(255), 1, cv::LINE_8, hierarchy, 0);
    }
    // uniform(0, 255) is the next 32-bit value modulo 255.
    const int d1 = rng.uniform(0, 255);
    const int d2 = rng.uniform(0, 255);
    const int d3 = rng.uniform(0, 255);
    cv::drawContours(out.labelPicture, contours, i, cv::Scalar(d3, d2, d1), 1, cv::LINE_8, hierarchy, 0);
  }
  return out;
}

cv::Mat keepLongContours(const cv::Mat& edges, int minLength) {
  std::vector<cv::Vec4i> hierarchy;
  const ContourList contours = extractContours(edges, cv::RETR_CCOMP, cv::CHAIN_APPROX_SIMPLE, &hierarchy);
  cv::Mat kept = cv::Mat::zeros(edges.size(), CV_8UC1);
  for (int i = 0; i < static_cast<int>(contours.size()); ++i)
    if (polylineLength(contours[i]) > minLength)
      cv::drawContours(kept, contours, i, cv::Scalar(255), 1, cv::LINE_8, hierarchy, 0);
  return kept;
}

}  // namespace photoline::contours
