#include <cmath>

#include <opencv2/imgproc.hpp>

#include "contours/edge_repair.h"
#include "contours.h"

namespace photoline::contours {

cv::Mat bridgeEndpoints(const cv::Mat& edges, int startLimit) {
  cv::Mat out = edges.clone();
  std::vector<cv::Point> ends;
  for (int r = 2; r <= edges.rows - 2; ++r) {
    const uchar* row = edges.ptr<uchar>(r);
    for (int c = 2; c <= edges.cols - 2; ++c)
      if (row[c] == 255 && detail::countInteriorNeighbours(edges, r, c) <= 1) ends.emplace_back(c, r);
  }
  if (ends.size() < 2) return out;

  for (std::size_t i = 0; i + 1 < ends.size(); ++i) {
    int limit = startLimit;
    std::size_t best = 0;
    bool found = false;
    for (std::size_t k = i + 1; k < ends.size(); ++k) {
      const int ady = ends[k].y - ends[i].y;  // the list stays in row-major order: ady >= 0
      // The distance is never below |dy|, and |dy| only grows further on.
      if (ady >= limit) break;
      const float dx = static_cast<float>(ends[k].x - ends[i].x);
      const float dy = static_cast<float>(ady);
      const int d = static_cast<int>(std::sqrt(dx * dx + dy * dy));  // single precision, truncated
      if (d < limit) {  // strictly below: the first of equal distances wins
        limit = d;
        best = k;
        found = true;
      }
    }
    if (found) {
      cv::line(out, ends[i], ends[best], cv::Scalar(255), 1, cv::LINE_8);
      ends.erase(ends.begin() + static_cast<std::ptrdiff_t>(best));
    }
  }
  return out;
}

}  // namespace photoline::contours
