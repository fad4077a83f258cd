#include <algorithm>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "bag_alignment.h"

namespace photoline::bag_alignment {
namespace {

constexpr double kCannyLow = 30;
constexpr double kCannyHigh = 100;
// A contour takes part when its filled area count is above this fraction of the largest.
constexpr int kChosenFraction = 5;

// Number of pixels in `rect` whose first channel is set.
int countFilled(const cv::Mat& canvas, const cv::Rect& rect) {
  int count = 0;
  for (int y = rect.y; y < rect.y + rect.height; ++y) {
    const cv::Vec3b* px = canvas.ptr<cv::Vec3b>(y);
    for (int x = rect.x; x < rect.x + rect.width; ++x)
      if (px[x][0] != 0) ++count;
  }
  return count;
}

}  // namespace

Box findObjectBox(const cv::Mat& mask, int margin) {
  // Outline of the object, thickened so that it closes into rings.
  cv::Mat edges;
  cv::Canny(mask, edges, kCannyLow, kCannyHigh, 3, false);
  cv::dilate(edges, edges, cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(3, 3)));

  std::vector<std::vector<cv::Point>> contours;
  std::vector<cv::Vec4i> hierarchy;
  cv::findContours(edges, contours, hierarchy, cv::RETR_CCOMP, cv::CHAIN_APPROX_TC89_L1);
  Box box;
  if (contours.empty()) {
    box.found = false;
    return box;
  }

  // The inner sides of the rings (contours with a parent), filled one after another
  // on one canvas; each is rated by the filled pixels inside its bounding box,
  // earlier fills included.
  const cv::Rect whole(0, 0, mask.cols, mask.rows);
  cv::Mat canvas = cv::Mat::zeros(mask.size(), CV_8UC3);
  std::vector<int> counts(contours.size(), -1);
  int largest = 0;
  for (std::size_t i = 0; i < contours.size(); ++i) {
    if (hierarchy[i][3] < 0) continue;
    cv::drawContours(canvas, contours, static_cast<int>(i), cv::Scalar(255, 0, 0), cv::FILLED, cv::LINE_8,
                     hierarchy, 0);
    counts[i] = countFilled(canvas, cv::boundingRect(contours[i]) & whole);
    largest = std::max(largest, counts[i]);
  }
  std::vector<cv::Point> points;
  for (std::size_t i = 0; i < contours.size(); ++i)
    if (hierarchy[i][3] >= 0 && counts[i] > largest / kChosenFraction)
      points.insert(points.end(), contours[i].begin(), contours[i].end());
  if (points.empty()) points.emplace_back(0, 0);

  int minX = points[0].x, maxX = points[0].x, minY = points[0].y, maxY = points[0].y;
  for (const cv::Point& p : points) {
    minX = std::min(minX, p.x);
    maxX = std::max(maxX, p.x);
    minY = std::min(minY, p.y);
    maxY = std::max(maxY, p.y);
  }
  const int w = mask.cols;
  const int h = mask.rows;
  box.x = std::max(minX - margin, 0);
  box.y = std::max(minY - margin, 0);
  box.width = (maxX - minX) + 2 * margin;
  box.height = (maxY - minY) + 2 * margin;
  // Clamped on the right and bottom only; moving x or y to 0 keeps the size.
  if (box.x + box.width > w - 1) box.width = w - box.x - 1;
  if (box.y + box.height > h - 1) box.height = h - box.y - 1;
  return box;
}

}  // namespace photoline::bag_alignment
