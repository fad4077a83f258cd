#include <cmath>
#include <cstdlib>

#include <opencv2/imgproc.hpp>

#include "flat_surround.h"

namespace photoline::flat_surround {
namespace {

// Holes below this area are specks of clutter.
constexpr double kSmallHoleArea = 200.0;
// Speck centres at most this far apart in x and in y are bridged into one mesh.
constexpr int kMaxBridge = 20;
// What the flood from the bridge image's border paints: the open part.
constexpr int kOpen = 128;

bool shortSide(const cv::Point& a, const cv::Point& b) {
  return std::abs(a.x - b.x) <= kMaxBridge && std::abs(a.y - b.y) <= kMaxBridge;
}

}  // namespace

int measureOpenArea(const cv::Mat& fillMask, const Contours& contours) {
  // Triangulate the centres of the small holes and draw the short triangles.
  cv::Mat bridge = cv::Mat::zeros(fillMask.rows, fillMask.cols, CV_8UC1);
  cv::Subdiv2D subdivision(cv::Rect(0, 0, fillMask.cols, fillMask.rows));
  for (const auto& contour : contours) {
    if (std::fabs(cv::contourArea(contour)) >= kSmallHoleArea) continue;
    const cv::Rect box = cv::boundingRect(contour);
    subdivision.insert(cv::Point2f(static_cast<float>(box.x + box.width / 2),
                                   static_cast<float>(box.y + box.height / 2)));
  }
  std::vector<cv::Vec6f> triangles;
  subdivision.getTriangleList(triangles);
  for (const cv::Vec6f& t : triangles) {
    const cv::Point a(cvRound(t[0]), cvRound(t[1]));
    const cv::Point b(cvRound(t[2]), cvRound(t[3]));
    const cv::Point c(cvRound(t[4]), cvRound(t[5]));
    if (!shortSide(a, b) || !shortSide(b, c) || !shortSide(c, a)) continue;
    cv::line(bridge, a, b, cv::Scalar(255), 1, cv::LINE_8);
    cv::line(bridge, b, c, cv::Scalar(255), 1, cv::LINE_8);
    cv::line(bridge, c, a, cv::Scalar(255), 1, cv::LINE_8);
  }

  // Flood the open part from the border, row by row; meshes and what they enclose stay out.
  const int lastRow = bridge.rows - 1, lastColumn = bridge.cols - 1;
  auto floodFrom = [&](int x, int y) {
    if (bridge.at<uchar>(y, x) == 0)
      cv::floodFill(bridge, cv::Point(x, y), cv::Scalar(kOpen), nullptr, cv::Scalar(0), cv::Scalar(0), 4);
  };
  for (int y = 0; y <= lastRow; ++y) {
    if (y == 0 || y == lastRow) {
      for (int x = 0; x <= lastColumn; ++x) floodFrom(x, y);
    } else {
      floodFrom(0, y);
      floodFrom(lastColumn, y);
    }
  }

  // Filled pixels in the open part.
  int open = 0;
  for (int y = 0; y <= lastRow; ++y) {
    const uchar* m = fillMask.ptr<uchar>(y);
    const uchar* b = bridge.ptr<uchar>(y);
    for (int x = 0; x <= lastColumn; ++x)
      if (b[x] == kOpen && m[x] == 255) ++open;
  }
  return open;
}

}  // namespace photoline::flat_surround
