#include <cmath>

#include <opencv2/imgproc.hpp>

#include "common/display.h"
#include "complexity.h"

namespace photoline::complexity {

namespace {

// The edges are thickened with a 5 x 5 ellipse before the holes are regrown.
constexpr int kThickenSize = 5;
// Value of the regrown regions.
constexpr int kRegrown = 100;

std::size_t pointCount(const ContourList& list) {
  std::size_t n = 0;
  for (const Contour& c : list) n += c.size();
  return n;
}

}  // namespace

ContourList regrowHoles(const ContourList& candidates, cv::Mat& edges, const cv::Rect& rect,
                        const cv::Mat& polygonMask) {
  CV_Assert(edges.type() == CV_8UC1 && polygonMask.type() == CV_8UC1 && edges.size() == polygonMask.size());
  const cv::Mat kernel = cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(kThickenSize, kThickenSize));
  cv::dilate(edges, edges, kernel, cv::Point(-1, -1), 1, cv::BORDER_CONSTANT, cv::morphologyDefaultBorderValue());

  for (const Contour& contour : candidates) {
    const cv::Moments m = cv::moments(contour);
    if (m.m00 == 0) continue;  // no area, no centroid
    // Centroid, truncated toward zero.
    const double x = m.m10 / m.m00;
    const double y = m.m01 / m.m00;
    if (!(x > -1 && x < edges.cols && y > -1 && y < edges.rows)) continue;
    const int cx = static_cast<int>(x);
    const int cy = static_cast<int>(y);
    if (edges.at<uchar>(cy, cx) != 255)
      cv::floodFill(edges, cv::Point(cx, cy), cv::Scalar(kRegrown), nullptr, cv::Scalar(1), cv::Scalar(1), 4);
  }

  // The regrown regions inside the object outline.
  edges = (edges == kRegrown) & (polygonMask == 0);
  showWindow("viewpanel", edges);

  const ContourList grown = holeContours(edges, rect);
  cv::Mat filled = cv::Mat::zeros(edges.size(), CV_8UC1);
  for (int i = 0; i < static_cast<int>(grown.size()); ++i)
    cv::drawContours(filled, grown, i, cv::Scalar(255), cv::FILLED, cv::LINE_8);
  ContourList refilled = holeContours(filled, rect);

  // The list with fewer points wins; the regrown one on a tie.
  if (pointCount(candidates) < pointCount(refilled)) return candidates;
  return refilled;
}

}  // namespace photoline::complexity
