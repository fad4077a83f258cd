#include <algorithm>
#include <cstdlib>
#include <vector>

#include "bag_alignment.h"

namespace photoline::bag_alignment {
namespace {

// A pixel is off the background when a channel differs from it by more than the
// scan's tolerance; the bottom of a bag (its shadow) gets a wider one.
constexpr int kTolerance = 10;
constexpr int kBottomTolerance = 20;
// Scans cover the outer third of the box; a line counts once a third of it is off.
constexpr int kScanFraction = 3;
// The first lines show the edge already lies at the box's side.
constexpr int kLeadLines = 4;
// A jump: the count reaches 7/5 of the count three or four lines back.
constexpr int kJumpNumerator = 7;
constexpr int kJumpDenominator = 5;

bool offBackground(const cv::Vec3b& p, const BgrColor& colour, int tolerance) {
  return std::abs(p[0] - colour.blue) > tolerance || std::abs(p[1] - colour.green) > tolerance ||
         std::abs(p[2] - colour.red) > tolerance;
}

}  // namespace

int scanObjectEdge(const cv::Mat& image, const BgrColor& colour, const Box& box, EdgeSide side) {
  CV_Assert(image.type() == CV_8UC3);
  const int w = image.cols;
  const int h = image.rows;
  CV_Assert(box.x >= 0 && box.y >= 0 && box.width >= 0 && box.height >= 0 && box.x + box.width <= w &&
            box.y + box.height <= h);
  const bool rows = side == EdgeSide::Top || side == EdgeSide::Bottom;
  const int span = rows ? box.width : box.height;  // L
  const int lines = (rows ? box.height : box.width) / kScanFraction;
  const int tolerance = side == EdgeSide::Bottom ? kBottomTolerance : kTolerance;

  int first = 0;  // also the default result
  int direction = 1;
  switch (side) {
    case EdgeSide::Top: first = box.y; break;
    case EdgeSide::Bottom: first = std::min(box.y + box.height, h - 1); direction = -1; break;
    case EdgeSide::Left: first = std::min(box.x, w - 1); break;
    case EdgeSide::Right: first = std::min(box.x + box.width, w - 1); direction = -1; break;
  }
  if (lines <= 0) return first;

  const int third = span / kScanFraction;
  std::vector<int> counts;
  counts.reserve(static_cast<std::size_t>(lines));
  for (int k = 0; k < lines; ++k) {
    const int line = first + direction * k;
    int count = 0;
    if (rows) {
      const cv::Vec3b* px = image.ptr<cv::Vec3b>(line);
      for (int c = box.x; c < box.x + box.width; ++c) count += offBackground(px[c], colour, tolerance);
    } else {
      for (int r = box.y; r < box.y + box.height; ++r)
        count += offBackground(image.at<cv::Vec3b>(r, line), colour, tolerance);
    }
    counts.push_back(count);

    if (count < third) continue;
    if (k < kLeadLines) {
      // The bottom goes on past a line of exactly a third.
      if (side == EdgeSide::Bottom && count == third) continue;
      return first;
    }
    const bool jumpFrom4 = count >= (kJumpNumerator * counts[k - 4]) / kJumpDenominator;
    const bool jumpFrom3 = count >= (kJumpNumerator * counts[k - 3]) / kJumpDenominator;
    if (jumpFrom4 || (side != EdgeSide::Left && jumpFrom3)) return line;
  }
  return first;
}

}  // namespace photoline::bag_alignment
