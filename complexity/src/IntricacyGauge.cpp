#include "IntricacyGauge/IntricacyGauge.h"

#include <exception>

#include <opencv2/imgproc.hpp>

#include "contours/edge_repair.h"
#include "contours/work_image.h"
#include "complexity.h"

namespace {

// Result codes.
constexpr int kDone = 0;
constexpr int kNoImage = 2;
// Score written for an image without pixel data.
constexpr int kNoImageScore = -1;
// Corners count only within this 9 x 9 ellipse around a strong edge.
constexpr int kStrongAreaSize = 9;

}  // namespace

// An image the gauge cannot read (not 8-bit, one or two channels) or a run out
// of memory ends as one without pixel data: no OpenCV error reaches the caller.
int IntricacyGauge(cv::Mat image, int& cornerScore) try {
  using namespace photoline::complexity;
  if (image.data == nullptr || image.total() == 0) {
    cornerScore = kNoImageScore;
    return kNoImage;
  }
  cv::Mat work = photoline::contours::reduceToWorkImage(image, kGaugeMaxSide);
  cv::Mat strongMask = photoline::contours::buildStrongMask(work);
  GaugeEdges edges = buildGaugeEdges(work);

  const std::optional<Contour> objectPolygon = findObjectPolygon(edges.pruned, work);
  if (!objectPolygon) return kDone;  // no foreground: the caller's value stays

  // The hole finder draws on and blurs the working image; it is not used after.
  const ContourList outlines = findObjectHoles(work, *objectPolygon, strongMask, edges.e70);

  // After the hole finder, which needs the undilated mask.
  const cv::Mat kernel = cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(kStrongAreaSize, kStrongAreaSize),
                                                   cv::Point(kStrongAreaSize / 2, kStrongAreaSize / 2));
  cv::dilate(strongMask, strongMask, kernel, cv::Point(-1, -1), 1, cv::BORDER_CONSTANT,
             cv::morphologyDefaultBorderValue());

  const int sum = scoreCorners(outlines, strongMask);
  cornerScore = sum > 0 ? sum : 1;
  return kDone;
} catch (const std::exception&) {
  cornerScore = kNoImageScore;
  return kNoImage;
}
