#pragma once
// Neighbour access shared by the edge operations.
#include <opencv2/core.hpp>

namespace photoline::contours::detail {

// The 8-neighbour scan order wherever the first neighbour found matters:
// (dy, dx) = (-1,-1), (-1,0), (-1,+1), (0,-1), (0,+1), (+1,-1), (+1,0), (+1,+1).
constexpr int kScanDy[8] = {-1, -1, -1, 0, 0, 1, 1, 1};
constexpr int kScanDx[8] = {-1, 0, 1, -1, 1, -1, 0, 1};

inline bool insidePicture(const cv::Mat& m, int row, int col) {
  return row >= 0 && col >= 0 && row < m.rows && col < m.cols;
}

// Set 8-neighbours of an interior pixel (1 <= row <= rows-2, 1 <= col <= cols-2).
inline int countInteriorNeighbours(const cv::Mat& edges, int row, int col) {
  const uchar* up = edges.ptr<uchar>(row - 1) + col;
  const uchar* mid = edges.ptr<uchar>(row) + col;
  const uchar* down = edges.ptr<uchar>(row + 1) + col;
  return (up[-1] == 255) + (up[0] == 255) + (up[1] == 255) + (mid[-1] == 255) + (mid[1] == 255) +
         (down[-1] == 255) + (down[0] == 255) + (down[1] == 255);
}

}  // namespace photoline::contours::detail
