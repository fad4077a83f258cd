/*
 * Turns a coloured region picture into a 0/255 foreground mask, and that mask into the
 * black-on-white picture that is traced later. foregroundMask marks what differs from one
 * reference pixel and, for merging variants, adds edges, closes gaps and keeps a single region.
 * makeSilhouette takes the finished mask, inverts it and can add grey patches. The patch outlines
 * go back to the caller separately, because they steer the later softening and not the trace.
 */
#include <algorithm>
#include <cstdio>

#include <clipper.hpp>
#include <opencv2/imgproc.hpp>

#include "background_removal.h"

namespace photoline::background_removal {

namespace {

// The reference colour of the region picture (normally the black background).
constexpr int kReferenceRow = 5;
constexpr int kReferenceCol = 5;
// Edge contours of a middle length stay out of the foreground.
constexpr int kMergeShortBelow = 50;
constexpr int kMergeLongAbove = 300;
constexpr int kOutlineGrow = 3;

cv::Mat ellipse(int size) {
  return cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(size, size), cv::Point(size / 2, size / 2));
}

}  // namespace

cv::Mat foregroundMask(const cv::Mat& regionPicture, const cv::Mat& edgeMap, const cv::Mat& strongMask,
                       int mergeEdges, int* regionCount) {
  // Pictures smaller than 6 pixels take the nearest pixel instead of reading outside.
  const int refRow = std::min(kReferenceRow, regionPicture.rows - 1);
  const int refCol = std::min(kReferenceCol, regionPicture.cols - 1);
  // This one pixel defines the background: every pixel of exactly its colour stays 0, wherever it
  // lies, and anything else becomes foreground, the white watershed boundaries included.
  const cv::Vec3b ref = regionPicture.at<cv::Vec3b>(refRow, refCol);
  cv::Mat fg = cv::Mat::zeros(regionPicture.size(), CV_8UC1);
  for (int r = 0; r < fg.rows; ++r) {
    const cv::Vec3b* in = regionPicture.ptr<cv::Vec3b>(r);
    uchar* out = fg.ptr<uchar>(r);
    for (int c = 0; c < fg.cols; ++c)
      if (in[c] != ref) out[c] = 255;
  }
  if (mergeEdges != 1) return fg;

  std::vector<cv::Vec4i> hierarchy;
  const ContourList edgeContours = contours::extractContours(edgeMap, cv::RETR_CCOMP, cv::CHAIN_APPROX_SIMPLE, &hierarchy);
  cv::Mat e = cv::Mat::zeros(edgeMap.size(), CV_8UC1);
  for (int i = 0; i < static_cast<int>(edgeContours.size()); ++i) {
    const int length = contours::polylineLength(edgeContours[i]);
    // Both limits are themselves left out: lengths 49 and 301 are drawn, 50 and 300 are not.
    if (length < kMergeShortBelow || length > kMergeLongAbove)
      cv::drawContours(e, edgeContours, i, cv::Scalar(255), 1, cv::LINE_8);
  }
  // An edge pixel joins only when it lies on a drawn contour and in the strong mask, so the mask,
  // the edge map and the strong mask must have the same size.
  fg.setTo(255, (e == 255) & (strongMask == 255));

  // Dilating and then eroding with the same element closes narrow gaps, so that edges just added
  // fuse with the region beside them before regions are counted.
  const cv::Mat element = ellipse(7);
  cv::dilate(fg, fg, element, cv::Point(-1, -1), 1, cv::BORDER_CONSTANT, cv::morphologyDefaultBorderValue());
  cv::erode(fg, fg, element, cv::Point(-1, -1), 1, cv::BORDER_CONSTANT, cv::morphologyDefaultBorderValue());

  ContourList regions = contours::extractContours(fg, cv::RETR_TREE, cv::CHAIN_APPROX_NONE);
  contours::sortContoursByArea(regions);
  const int n = static_cast<int>(regions.size());
  // The fill has to come before the loop below: it covers the region's holes too, and blackening
  // the inner contours then cuts them out again.
  if (n > 0) cv::drawContours(fg, regions, n - 1, cv::Scalar(255), cv::FILLED, cv::LINE_8);
  if (regionCount != nullptr) {
    *regionCount = n;
  } else {
    std::printf("Contour size %d \n", n);
  }
  // The largest region stays with its holes (its inner contours are smaller);
  // every other region goes.
  for (int i = 0; i + 1 < n; ++i) cv::drawContours(fg, regions, i, cv::Scalar(0), cv::FILLED, cv::LINE_8);
  return fg;
}

cv::Mat makeSilhouette(const cv::Mat& workImage, const cv::Mat& foreground, int keepGreyPatches,
                       const Contour& objectPolygon, cv::Mat& outlinePicture) {
  cv::Mat silhouette(foreground.size(), CV_8UC3, cv::Scalar(255, 255, 255));
  silhouette.setTo(cv::Scalar(0, 0, 0), foreground == 255);
  // The caller's outlinePicture stays empty on this path, which makes compositeResult skip the
  // softening.
  if (keepGreyPatches != 1) return silhouette;

  const ContourList patches = findGreyPatches(workImage, objectPolygon);
  cv::Mat g(foreground.size(), CV_8UC3, cv::Scalar(255, 255, 255));
  for (int i = 0; i < static_cast<int>(patches.size()); ++i) {
    // The patch is filled in the silhouette, so it becomes part of the cut-out, while g gets only
    // its one-pixel outline.
    cv::drawContours(silhouette, patches, i, cv::Scalar(0, 0, 0), cv::FILLED, cv::LINE_8);
    cv::drawContours(g, patches, i, cv::Scalar(0, 0, 0), 1, cv::LINE_8);
  }

  // Outlines inside the object outline grown by 3 pixels (or on it) are not
  // the patches' own edges: white them out again.
  const ContourList grown = contours::offsetContours({objectPolygon}, kOutlineGrow);
  if (!grown.empty()) {
    ClipperLib::Path path;
    for (const cv::Point& p : grown.front()) path.emplace_back(p.x, p.y);
    const cv::Rect box = cv::boundingRect(grown.front());
    // The grown outline can reach past the picture, so the box is clipped: x = -3 with width 20
    // visits columns 0 to 16.
    for (int r = std::max(box.y, 0); r < std::min(box.y + box.height, g.rows); ++r) {
      cv::Vec3b* row = g.ptr<cv::Vec3b>(r);
      for (int c = std::max(box.x, 0); c < std::min(box.x + box.width, g.cols); ++c)
        if (row[c][0] == 0 && ClipperLib::PointInPolygon(ClipperLib::IntPoint(c, r), path) != 0)
          row[c] = cv::Vec3b(255, 255, 255);
    }
  }
  outlinePicture = g;
  return silhouette;
}

}  // namespace photoline::background_removal
