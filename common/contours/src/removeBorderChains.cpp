#include "contours/edge_repair.h"
#include "contours.h"

namespace photoline::contours {

namespace {

// Width of the border band whose chains are erased.
constexpr int kBorderBand = 5;

}  // namespace

cv::Mat removeBorderChains(const cv::Mat& edges) {
  cv::Mat w = edges.clone();
  const int rows = edges.rows, cols = edges.cols;
  for (int r = 0; r < rows; ++r) {
    const uchar* in = edges.ptr<uchar>(r);
    for (int c = 0; c < cols; ++c) {
      if (in[c] != 255) continue;
      const bool inBand = r < kBorderBand || c < kBorderBand || r > rows - kBorderBand || c > cols - kBorderBand;
      if (!inBand) continue;
      w.at<uchar>(r, c) = 0;
      // Greedy walk: always the first still-set neighbour in scan order.
      int cr = r, cc = c;
      for (;;) {
        bool moved = false;
        for (int k = 0; k < 8; ++k) {
          const int nr = cr + detail::kScanDy[k];
          const int nc = cc + detail::kScanDx[k];
          if (!detail::insidePicture(w, nr, nc) || w.at<uchar>(nr, nc) != 255) continue;
          w.at<uchar>(nr, nc) = 0;
          cr = nr;
          cc = nc;
          moved = true;
          break;
        }
        if (!moved) break;
      }
    }
  }
  return w;
}

}  // namespace photoline::contours
