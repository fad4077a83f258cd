/*
 * Splits the work image into object and background regions by a watershed grown from drawn
 * markers. The object polygon, shrunk, gives labels from 1 up; a grown copy of it and lines near
 * the picture's sides give 255. The flooded labels are then painted in random colours with white
 * boundaries. The count function repeats only the shrinking, so it matches the number of colours
 * the painting draws.
 */
#include <algorithm>

#include <opencv2/imgproc.hpp>

#include "background_removal.h"

namespace photoline::background_removal {

namespace {

constexpr int kGrowDefault = 20;
constexpr int kGrowBorderMode = 50;
constexpr int kInsetNear = 8;
constexpr int kInsetFar = 20;
constexpr int kMinMarkerLength = 10;
constexpr int kBackgroundLabel = 255;
// Border lines lie this far inside the picture, when the object keeps clear of them.
constexpr int kBorderLineInset = 10;
constexpr int kBorderLineThickness = 2;
constexpr double kBoxEpsilon = 3.0;

// The object outline shrunk to where the object markers go.
ContourList insetOutlines(const Contour& objectPolygon, int nearInset) {
  return contours::offsetContours({objectPolygon}, nearInset == 1 ? -kInsetNear : -kInsetFar);
}

}  // namespace

cv::Mat drawWatershedMarkers(cv::Size size, const Contour& objectPolygon, int nearInset, int borderMode,
                             int& insetCount) {
  cv::Mat markers = cv::Mat::zeros(size, CV_8UC1);
  const int rows = size.height, cols = size.width;

  ContourList grown = contours::offsetContours({objectPolygon}, borderMode == 1 ? kGrowBorderMode : kGrowDefault);
  contours::sortContoursByArea(grown);
  const ContourList inset = insetOutlines(objectPolygon, nearInset);
  // Outlines too short to be drawn below still count, which keeps the number of colours equal to
  // watershedColourCount.
  insetCount = static_cast<int>(inset.size());

  for (int i = 0; i < insetCount; ++i)
    if (contours::polylineLength(inset[i]) > kMinMarkerLength)
      // Labels above 255 saturate to 255 in the 8-bit picture.
      cv::drawContours(markers, inset, i, cv::Scalar(std::min(i + 1, 255)), 1, cv::LINE_8);

  if (!grown.empty())
    cv::drawContours(markers, grown, static_cast<int>(grown.size()) - 1, cv::Scalar(kBackgroundLabel), 1, cv::LINE_8);

  Contour closedApprox;
  cv::approxPolyDP(objectPolygon, closedApprox, kBoxEpsilon, true);
  const cv::Rect b = cv::boundingRect(closedApprox);
  const cv::Scalar bg(kBackgroundLabel);
  const int d = kBorderLineInset;
  // A side gets its line only when the object's box stays more than 10 pixels clear of it. A box
  // starting at x = 8 gets none on the left; in a picture 200 wide, one ending at 140 gets a line
  // at x = 190.
  if (b.x > d) cv::line(markers, {d, 0}, {d, rows}, bg, kBorderLineThickness, cv::LINE_8);
  if (b.y > d) cv::line(markers, {0, d}, {cols, d}, bg, kBorderLineThickness, cv::LINE_8);
  if (b.x + b.width < cols - d) cv::line(markers, {cols - d, 0}, {cols - d, rows}, bg, kBorderLineThickness, cv::LINE_8);
  if (b.y + b.height < rows - d) cv::line(markers, {0, rows - d}, {cols, rows - d}, bg, kBorderLineThickness, cv::LINE_8);
  return markers;
}

// One inset outline gives 3 colours, hence 9 generator draws in watershedRegions.
int watershedColourCount(const Contour& objectPolygon, int nearInset) {
  return static_cast<int>(insetOutlines(objectPolygon, nearInset).size()) + 2;
}

cv::Mat watershedRegions(const cv::Mat& workImage, const Contour& objectPolygon, int nearInset, int borderMode,
                         cv::RNG& rng) {
  int n = 0;
  const cv::Mat markers = drawWatershedMarkers(workImage.size(), objectPolygon, nearInset, borderMode, n);

  // n + 2 colours from the generator (normally the process-wide one), three
  // 32-bit draws each.
  std::vector<cv::Vec3b> colours;
  colours.reserve(static_cast<std::size_t>(n) + 2);
  for (int k = 0; k < n + 2; ++k) {
    // Separate declarators fix the order of the three draws, which function arguments would not.
    // The remainder stays below 255, so no region colour can equal the boundary white.
    const unsigned a = rng.next(), b = rng.next(), c = rng.next();
    colours.emplace_back(static_cast<uchar>(a % 255), static_cast<uchar>(b % 255), static_cast<uchar>(c % 255));
  }

  cv::Mat labels;
  // cv::watershed needs 32-bit signed labels and rewrites them in place, with -1 on boundaries.
  markers.convertTo(labels, CV_32S, 1, 0);
  cv::watershed(workImage, labels);

  cv::Mat regions = cv::Mat::zeros(workImage.size(), CV_8UC3);
  // The outermost frame is skipped and stays black: the watershed marks it -1, which would paint
  // it white.
  for (int r = 1; r < regions.rows - 1; ++r) {
    const int* v = labels.ptr<int>(r);
    cv::Vec3b* out = regions.ptr<cv::Vec3b>(r);
    for (int c = 1; c < regions.cols - 1; ++c) {
      if (v[c] == -1) {
        out[c] = cv::Vec3b(255, 255, 255);
      } else if (v[c] >= 1 && v[c] <= n + 1) {
        out[c] = colours[static_cast<std::size_t>(v[c] - 1)];
      }
    }
  }
  return regions;
}

}  // namespace photoline::background_removal
