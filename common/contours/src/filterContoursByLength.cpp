#include <opencv2/imgproc.hpp>

#include "contours/contour_utils.h"
#include "contours/edge_repair.h"

namespace photoline::contours {

namespace {

// Seed of the label colours: the same colours on every call.
constexpr std::uint64_t kLabelSeed = 123456789;

// Draws one contour alone with thickness 1 and LINE_8: the closed polyline
// through its points, exactly what drawContours with the contour's index,
// the hierarchy and maximum level 0 draws. (drawContours sets up every
// contour of the list on each call, so drawing a few thousand contours one
// at a time that way took time quadratic in their number.)
void drawAlone(cv::Mat& picture, const Contour& contour, const cv::Scalar& colour) {
  cv::polylines(picture, contour, true, colour, 1, cv::LINE_8);
}

}  // namespace

LengthFiltered filterContoursByLength(const cv::Mat& edges, int minLength, int maxShortLength) {
  // The hierarchy has no say: every contour is drawn alone.
  const ContourList contours = extractContours(edges, cv::RETR_CCOMP, cv::CHAIN_APPROX_SIMPLE);
  LengthFiltered out;
  out.kept = cv::Mat::zeros(edges.size(), CV_8UC1);
  out.shortMap = cv::Mat::zeros(edges.size(), CV_8UC1);
  out.labelPicture = cv::Mat::zeros(edges.size(), CV_8UC3);
  cv::RNG rng(kLabelSeed);
  for (int i = 0; i < static_cast<int>(contours.size()); ++i) {
    const int length = polylineLength(contours[i]);
    if (length > minLength) {
      drawAlone(out.kept, contours[i], cv::Scalar(255));
      if (length < maxShortLength) drawAlone(out.shortMap, contours[i], cv::Scalar(255));
    }
    // uniform(0, 255) is the next 32-bit value modulo 255.
    const int d1 = rng.uniform(0, 255);
    const int d2 = rng.uniform(0, 255);
    const int d3 = rng.uniform(0, 255);
    drawAlone(out.labelPicture, contours[i], cv::Scalar(d3, d2, d1));
  }
  return out;
}

cv::Mat keepLongContours(const cv::Mat& edges, int minLength) {
  const ContourList contours = extractContours(edges, cv::RETR_CCOMP, cv::CHAIN_APPROX_SIMPLE);
  cv::Mat kept = cv::Mat::zeros(edges.size(), CV_8UC1);
  for (const Contour& contour : contours)
    if (polylineLength(contour) > minLength) drawAlone(kept, contour, cv::Scalar(255));
  return kept;
}

}  // namespace photoline::contours
