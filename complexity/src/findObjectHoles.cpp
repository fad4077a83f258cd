#include <opencv2/imgproc.hpp>

#include "complexity.h"

namespace photoline::complexity {

namespace {

// The outline is simplified this much before its bounding rectangle is taken.
constexpr double kRectangleEpsilon = 3.0;
// The rectangle grows by this much on each side that keeps more than this
// much room to the picture's edge.
constexpr int kWiden = 10;
// The working image is box-blurred 5 x 5 before the plane fits.
constexpr int kBlurSize = 5;

}  // namespace

cv::Rect searchRectangle(const Contour& objectPolygon, cv::Size imageSize) {
  if (objectPolygon.empty()) return {};
  Contour simplified;
  cv::approxPolyDP(objectPolygon, simplified, kRectangleEpsilon, true);
  cv::Rect rect = cv::boundingRect(simplified);
  // Each test sees the values the previous ones left.
  if (rect.x > kWiden) {
    rect.x -= kWiden;
    rect.width += kWiden;
  }
  if (rect.y > kWiden) {
    rect.y -= kWiden;
    rect.height += kWiden;
  }
  if (rect.x + rect.width < imageSize.width - kWiden) rect.width += kWiden;
  if (rect.y + rect.height < imageSize.height - kWiden) rect.height += kWiden;
  return rect;
}

ContourList findObjectHoles(cv::Mat& workImage, const Contour& objectPolygon, const cv::Mat& strongMask,
                            const cv::Mat& e70) {
  ContourList outlines{objectPolygon};
  if (objectPolygon.empty()) return outlines;

  // The outline is drawn in pure blue (B, G, R); the blur spreads it into its
  // neighbours, and the plane samples and the classification see it.
  cv::drawContours(workImage, outlines, 0, cv::Scalar(255, 0, 0), 1, cv::LINE_8);
  const cv::Rect rect = searchRectangle(objectPolygon, workImage.size());
  cv::blur(workImage, workImage, cv::Size(kBlurSize, kBlurSize), cv::Point(-1, -1), cv::BORDER_DEFAULT);

  cv::Mat polygonMask(workImage.size(), CV_8UC1, cv::Scalar(255));
  cv::drawContours(polygonMask, outlines, 0, cv::Scalar(0), cv::FILLED, cv::LINE_8);

  const cv::Mat planeMask = buildPlaneMask(workImage, objectPolygon, rect, polygonMask);
  const ContourList candidates = holeContours(planeMask, rect);
  cv::Mat edges = e70.clone();
  const ContourList regrown = regrowHoles(candidates, edges, rect, polygonMask);
  const ContourList holes = dropEdgeHoles(regrown, strongMask);
  outlines.insert(outlines.end(), holes.begin(), holes.end());
  return outlines;
}

}  // namespace photoline::complexity
