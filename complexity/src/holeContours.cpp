/*
 * Finds the contours of a mask within a rectangle, simplifies them and keeps those with enough
 * area.
 */
#include <opencv2/imgproc.hpp>

#include "complexity.h"

namespace photoline::complexity {

namespace {

// Holes are simplified this much...
constexpr double kHoleEpsilon = 4.0;
// ...and kept when their area is above this.
constexpr double kMinHoleArea = 20;

}  // namespace

ContourList holeContours(const cv::Mat& mask, const cv::Rect& rect) {
  // Copying into a full-size black picture keeps the contours in picture coordinates and leaves
  // the caller's mask unchanged.
  cv::Mat region = cv::Mat::zeros(mask.size(), mask.type());
  const cv::Rect inside = rect & cv::Rect(0, 0, mask.cols, mask.rows);
  if (!inside.empty()) mask(inside).copyTo(region(inside));
  const ContourList found = contours::extractContours(region, cv::RETR_CCOMP, cv::CHAIN_APPROX_SIMPLE);
  ContourList holes;
  for (const Contour& contour : found) {
    Contour simplified;
    cv::approxPolyDP(contour, simplified, kHoleEpsilon, true);
    // Strictly above: a triangle with legs 5 and 8 has area 20 and is dropped.
    if (cv::contourArea(simplified, false) > kMinHoleArea) holes.push_back(std::move(simplified));
  }
  return holes;
}

}  // namespace photoline::complexity
