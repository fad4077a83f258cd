#include <cmath>

#include <opencv2/imgproc.hpp>

#include "bag_alignment.h"

namespace photoline::bag_alignment {
namespace {

// Largest distance (in grey levels along the plane's normal) of a background pixel from the plane.
constexpr float kPlaneDistance = 35.0f;
constexpr int kBlurSize = 5;

}  // namespace

cv::Mat maskByLightingPlane(const cv::Mat& image) {
  cv::Mat grey;
  cv::cvtColor(image, grey, cv::COLOR_BGR2GRAY);
  cv::GaussianBlur(grey, grey, cv::Size(kBlurSize, kBlurSize), 0, 0, cv::BORDER_DEFAULT);
  const Box box = findEdgeBox(grey);
  cv::Mat mask(image.size(), CV_8UC1, cv::Scalar(255));
  if (!box.found) return mask;  // no edges: all background

  // Plane through three points (column, row, grey) of the box: its top corners and
  // the bottom side under the halved right edge.
  const int x1 = box.x, y1 = box.y;
  const int x2 = box.x + box.width, y2 = box.y;
  const int x3 = (box.x + box.width) / 2, y3 = box.y + box.height;
  const int g1 = grey.at<uchar>(y1, x1);
  const int g2 = grey.at<uchar>(y2, x2);
  const int g3 = grey.at<uchar>(y3, x3);
  const int ux = x2 - x1, uy = y2 - y1, ug = g2 - g1;
  const int vx = x3 - x2, vy = y3 - y2, vg = g3 - g2;
  const int nx = uy * vg - ug * vy;
  const int ny = ug * vx - ux * vg;
  const int ng = ux * vy - uy * vx;
  const float fx = static_cast<float>(nx), fy = static_cast<float>(ny), fg = static_cast<float>(ng);
  const float d = -(static_cast<float>(x1) * fx + static_cast<float>(y1) * fy + static_cast<float>(g1) * fg);
  const float length = std::sqrt(fx * fx + fy * fy + fg * fg);
  if (length <= 0.0f) return mask;  // degenerate plane: every pixel lies on it

  for (int r = box.y + 1; r < box.y + box.height; ++r) {
    const uchar* g = grey.ptr<uchar>(r);
    uchar* out = mask.ptr<uchar>(r);
    for (int c = box.x + 1; c < box.x + box.width; ++c) {
      const float distance =
          std::fabs(static_cast<float>(c) * fx + static_cast<float>(r) * fy + static_cast<float>(g[c]) * fg + d) /
          length;
      if (!(distance < kPlaneDistance)) out[c] = 0;
    }
  }
  return mask;
}

}  // namespace photoline::bag_alignment
