#include <opencv2/imgproc.hpp>

#include "contours/edge_repair.h"
#include "contours.h"

namespace photoline::contours {

cv::Mat extendEndpoints(const cv::Mat& edges, int reach) {
  const cv::Mat ends = markEndpoints(edges);
  const cv::Mat& a = edges;  // every test reads the input: extensions never feed each other
  cv::Mat out = edges.clone();
  for (int i = 0; i < ends.rows; ++i) {
    const uchar* e = ends.ptr<uchar>(i);
    for (int j = 0; j < ends.cols; ++j) {
      if (e[j] != 255) continue;
      int nx = -1, ny = -1;
      for (int k = 0; k < 8; ++k) {
        const int r = i + detail::kScanDy[k];
        const int c = j + detail::kScanDx[k];
        if (a.at<uchar>(r, c) == 255) {  // endpoints lie at least two pixels inside
          nx = c;
          ny = r;
          break;
        }
      }
      if (nx < 0) continue;
      // reach pixels beyond the endpoint, on the line from its neighbour through it.
      const int tx = (reach + 1) * j - reach * nx;
      const int ty = (reach + 1) * i - reach * ny;
      bool hit = false;
      for (int k = 0; k < 8 && !hit; ++k) {
        const int r = ty + detail::kScanDy[k];
        const int c = tx + detail::kScanDx[k];
        hit = detail::insidePicture(a, r, c) && a.at<uchar>(r, c) == 255;
      }
      if (hit) cv::line(out, cv::Point(j, i), cv::Point(tx, ty), cv::Scalar(255), 1, cv::LINE_8);
    }
  }
  return out;
}

}  // namespace photoline::contours
