/*
 * Classifies edge pixels by how many of their 8 neighbours are set, with a bounds-checked count
 * for any point and an unchecked one for the marking pass.
 */
#include "contours/edge_repair.h"
#include "contours.h"

namespace photoline::contours {

int countNeighbours(const cv::Mat& edges, cv::Point p) {
  int n = 0;
  for (int k = 0; k < 8; ++k) {
    const int r = p.y + detail::kScanDy[k];
    const int c = p.x + detail::kScanDx[k];
    if (detail::insidePicture(edges, r, c) && edges.at<uchar>(r, c) == 255) ++n;
  }
  return n;
}

cv::Mat markEndpoints(const cv::Mat& edges) {
  cv::Mat out = cv::Mat::zeros(edges.size(), CV_8UC1);
  // Starting at 2 leaves pictures with fewer than 4 rows or columns unmarked.
  for (int i = 2; i < edges.rows - 1; ++i) {
    const uchar* row = edges.ptr<uchar>(i);
    uchar* o = out.ptr<uchar>(i);
    for (int j = 2; j < edges.cols - 1; ++j) {
      if (row[j] != 255) continue;
      o[j] = detail::countInteriorNeighbours(edges, i, j) == 1 ? 255 : 100;
    }
  }
  return out;
}

}  // namespace photoline::contours
