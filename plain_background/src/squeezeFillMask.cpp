#include <algorithm>

#include <opencv2/imgproc.hpp>

#include "plain_background.h"

namespace photoline::plain_background {
namespace {

// Lines kept at each end of a long run of empty lines. Contour tracing only
// looks at neighbouring pixels and the clutter window reaches 10 pixels, so a
// run of identical lines behaves the same once it keeps this many at each end.
constexpr int kKeptAtEnd = 32;

// The lines of a mask axis of n lines (0 and n - 1 are the frame) that a
// squeezed mask keeps when the region spans [first, last]: all but the middle
// of the long empty runs between the frame and the region.
std::vector<int> keptLines(int n, int first, int last, int& regionStart) {
  std::vector<int> kept;
  auto run = [&](int a, int b) {
    if (b - a + 1 <= 2 * kKeptAtEnd) {
      for (int i = a; i <= b; ++i) kept.push_back(i);
      return;
    }
    for (int i = a; i < a + kKeptAtEnd; ++i) kept.push_back(i);
    for (int i = b - kKeptAtEnd + 1; i <= b; ++i) kept.push_back(i);
  };
  kept.push_back(0);
  run(1, first - 1);
  regionStart = static_cast<int>(kept.size());
  for (int i = first; i <= last; ++i) kept.push_back(i);
  run(last + 1, n - 2);
  kept.push_back(n - 1);
  return kept;
}

}  // namespace

SqueezedMask squeezeFillMask(const cv::Mat& fillMask, cv::Rect region) {
  SqueezedMask s;
  int x0 = 0, y0 = 0;
  s.fullX = keptLines(fillMask.cols, region.x, region.x + region.width - 1, x0);
  s.fullY = keptLines(fillMask.rows, region.y, region.y + region.height - 1, y0);
  if (static_cast<int>(s.fullX.size()) == fillMask.cols && static_cast<int>(s.fullY.size()) == fillMask.rows) {
    s.mask = fillMask;  // nothing to leave out
    return s;
  }
  s.mask = cv::Mat::zeros(static_cast<int>(s.fullY.size()), static_cast<int>(s.fullX.size()), CV_8UC1);
  fillMask(region).copyTo(s.mask(cv::Rect(x0, y0, region.width, region.height)));
  // The frame as the fill left it in the full mask.
  const uchar frame = fillMask.at<uchar>(0, 0);
  s.mask.row(0).setTo(frame);
  s.mask.row(s.mask.rows - 1).setTo(frame);
  s.mask.col(0).setTo(frame);
  s.mask.col(s.mask.cols - 1).setTo(frame);
  return s;
}

Contours SqueezedMask::toFull(const Contours& contours) const {
  Contours full(contours.size());
  for (std::size_t i = 0; i < contours.size(); ++i) {
    full[i].reserve(contours[i].size());
    for (const cv::Point& p : contours[i]) full[i].emplace_back(fullX[p.x], fullY[p.y]);
  }
  return full;
}

}  // namespace photoline::plain_background
