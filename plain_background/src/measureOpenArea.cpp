#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <opencv2/imgproc.hpp>

#include "plain_background.h"

namespace photoline::plain_background {
namespace {

// Holes below this area are specks of clutter.
constexpr double kSmallHoleArea = 200.0;
// Speck centres at most this far apart in x and in y are bridged into one mesh.
constexpr int kMaxBridge = 20;
// What the flood from the bridge image's border paints: the open part.
constexpr int kOpen = 128;
constexpr uchar kFilled = 255;

bool shortSide(const cv::Point& a, const cv::Point& b) {
  return std::abs(a.x - b.x) <= kMaxBridge && std::abs(a.y - b.y) <= kMaxBridge;
}

int countFilled(const cv::Mat& mask) {
  int n = 0;
  for (int y = 0; y < mask.rows; ++y) {
    const uchar* m = mask.ptr<uchar>(y);
    for (int x = 0; x < mask.cols; ++x) n += m[x] == kFilled;
  }
  return n;
}

}  // namespace

int measureOpenArea(const cv::Mat& fillMask, const Contours& contours, cv::Rect region) {
  const cv::Rect whole(0, 0, fillMask.cols, fillMask.rows);
  region = region.area() > 0 ? region & whole : whole;

  // Triangulate the centres of the small holes over the whole mask; keep the short triangles.
  cv::Subdiv2D subdivision(whole);
  for (const auto& contour : contours) {
    if (std::fabs(cv::contourArea(contour)) >= kSmallHoleArea) continue;
    const cv::Rect box = cv::boundingRect(contour);
    subdivision.insert(cv::Point2f(static_cast<float>(box.x + box.width / 2),
                                   static_cast<float>(box.y + box.height / 2)));
  }
  std::vector<cv::Vec6f> triangles;
  subdivision.getTriangleList(triangles);
  std::vector<cv::Point> mesh;  // three corners per short triangle
  for (const cv::Vec6f& t : triangles) {
    const cv::Point a(cvRound(t[0]), cvRound(t[1]));
    const cv::Point b(cvRound(t[2]), cvRound(t[3]));
    const cv::Point c(cvRound(t[4]), cvRound(t[5]));
    if (!shortSide(a, b) || !shortSide(b, c) || !shortSide(c, a)) continue;
    mesh.insert(mesh.end(), {a, b, c});
  }
  const int filled = countFilled(fillMask(region));
  if (mesh.empty()) return filled;

  // Outside the box of the drawn sides everything is open and joins the border,
  // so the bridge image needs only that box with one pixel around it.
  const cv::Rect box = (cv::boundingRect(mesh) + cv::Point(-1, -1) + cv::Size(2, 2)) & whole;
  cv::Mat bridge = cv::Mat::zeros(box.size(), CV_8UC1);
  const cv::Point origin = box.tl();
  for (std::size_t i = 0; i < mesh.size(); i += 3) {
    cv::line(bridge, mesh[i] - origin, mesh[i + 1] - origin, cv::Scalar(255), 1, cv::LINE_8);
    cv::line(bridge, mesh[i + 1] - origin, mesh[i + 2] - origin, cv::Scalar(255), 1, cv::LINE_8);
    cv::line(bridge, mesh[i + 2] - origin, mesh[i] - origin, cv::Scalar(255), 1, cv::LINE_8);
  }

  // Flood the open part from the box's edge; meshes and what they enclose stay out.
  const int lastRow = bridge.rows - 1, lastColumn = bridge.cols - 1;
  auto floodFrom = [&](int x, int y) {
    if (bridge.at<uchar>(y, x) == 0)
      cv::floodFill(bridge, cv::Point(x, y), cv::Scalar(kOpen), nullptr, cv::Scalar(0), cv::Scalar(0), 4);
  };
  for (int x = 0; x <= lastColumn; ++x) {
    floodFrom(x, 0);
    floodFrom(x, lastRow);
  }
  for (int y = 0; y <= lastRow; ++y) {
    floodFrom(0, y);
    floodFrom(lastColumn, y);
  }

  // Filled pixels of the region less those in a mesh or enclosed by one.
  const cv::Mat inBox = fillMask(box);
  int closed = 0;
  for (int y = 0; y <= lastRow; ++y) {
    const uchar* m = inBox.ptr<uchar>(y);
    const uchar* b = bridge.ptr<uchar>(y);
    for (int x = 0; x <= lastColumn; ++x)
      if (b[x] != kOpen && m[x] == kFilled) ++closed;
  }
  return filled - closed;
}

}  // namespace photoline::plain_background
