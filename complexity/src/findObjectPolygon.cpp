#include <opencv2/imgproc.hpp>

#include "complexity.h"

namespace photoline::complexity {

namespace {

// The edges are thickened with a 9 x 9 ellipse so that small gaps close.
constexpr int kThickenSize = 9;
// Value of the flooded background.
constexpr int kFlooded = 100;

void floodFrom(cv::Mat& picture, cv::Point seed) {
  // A picture of one row or column has no pixel at (1, 1): that seed is skipped.
  if (seed.x < 0 || seed.y < 0 || seed.x >= picture.cols || seed.y >= picture.rows) return;
  cv::floodFill(picture, seed, cv::Scalar(kFlooded), nullptr, cv::Scalar(1), cv::Scalar(1), 4);
}

}  // namespace

std::optional<Contour> findObjectPolygon(cv::Mat& edges, const cv::Mat& workImage) {
  const cv::Mat kernel = cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(kThickenSize, kThickenSize),
                                                   cv::Point(kThickenSize / 2, kThickenSize / 2));
  cv::dilate(edges, edges, kernel, cv::Point(-1, -1), 1, cv::BORDER_CONSTANT, cv::morphologyDefaultBorderValue());
  cv::Mat flood = edges.clone();

  bool tl = false, tr = false, bl = false, br = false;
  findCornerSeeds(workImage, tl, tr, bl, br);
  const int rows = flood.rows;
  const int cols = flood.cols;
  // Seeds are (x, y); the bottom-left one lies in column 0, unlike the others.
  if (tl) floodFrom(flood, {1, 1});
  if (tr) floodFrom(flood, {cols - 1, 1});
  if (br) floodFrom(flood, {cols - 1, rows - 1});
  if (bl) floodFrom(flood, {0, rows - 1});

  // Foreground: everything the floods did not reach.
  const cv::Mat foreground = flood != kFlooded;
  ContourList outer = contours::extractContours(foreground, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_NONE);
  if (outer.empty()) return std::nullopt;
  contours::sortContoursByArea(outer);
  Contour polygon;
  cv::approxPolyDP(outer.back(), polygon, 2.0, false);
  return polygon;
}

}  // namespace photoline::complexity
