#include "focus.h"

namespace photoline::focus {

CornerCounts countCorners(const RegionBox& box, const cv::Mat& topLeftPixels, const cv::Mat& otherPixels) {
  // Band limits with integer division: the top and left bands take the first
  // fifth of the box, the bottom and right bands what lies past three fifths.
  const int h = box.y2 - box.y1;
  const int w = box.x2 - box.x1;
  const int topEnd = box.y1 + h / 5;
  const int bottomStart = box.y1 + (3 * h) / 5;
  const int leftEnd = box.x1 + w / 5;
  const int rightStart = box.x1 + (3 * w) / 5;
  CornerCounts counts;
  // An inverted box visits nothing.
  for (int r = box.y1; r < box.y2; ++r) {
    const bool top = r < topEnd;
    const bool bottom = r > bottomStart;
    if (!top && !bottom) continue;
    const uchar* first = topLeftPixels.ptr<uchar>(r);
    const uchar* other = otherPixels.ptr<uchar>(r);
    for (int c = box.x1; c < box.x2; ++c) {
      const bool left = c < leftEnd;
      const bool right = c > rightStart;
      if (top && left && first[c] != 0) ++counts.topLeft;
      if (top && right && other[c] != 0) ++counts.topRight;
      if (bottom && left && other[c] != 0) ++counts.bottomLeft;
      if (bottom && right && other[c] != 0) ++counts.bottomRight;
    }
  }
  return counts;
}

}  // namespace photoline::focus
