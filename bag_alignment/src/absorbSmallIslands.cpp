#include <opencv2/imgproc.hpp>

#include "bag_alignment.h"

namespace photoline::bag_alignment {
namespace {

// A background region smaller than this fraction of the picture becomes object.
constexpr int kIslandFraction = 150;
// Labels while the scan runs: just filled, and kept as background.
constexpr uchar kFilling = 224;
constexpr uchar kKept = 192;

}  // namespace

void absorbSmallIslands(cv::Mat& mask) {
  CV_Assert(mask.type() == CV_8UC1);
  const int smallest = mask.cols * mask.rows / kIslandFraction;  // 32-bit product, truncating division
  for (int r = 0; r < mask.rows; ++r) {
    for (int c = 0; c < mask.cols; ++c) {
      if (mask.at<uchar>(r, c) != 255) continue;
      cv::Rect filled;
      const int area = cv::floodFill(mask, cv::Point(c, r), cv::Scalar(kFilling), &filled, cv::Scalar(0),
                                     cv::Scalar(0), 4);
      // Only the region just filled holds the filling label: relabel it within its bounding box.
      const uchar label = area < smallest ? 0 : kKept;
      for (int y = filled.y; y < filled.y + filled.height; ++y) {
        uchar* px = mask.ptr<uchar>(y);
        for (int x = filled.x; x < filled.x + filled.width; ++x)
          if (px[x] == kFilling) px[x] = label;
      }
    }
  }
  mask.setTo(cv::Scalar(255), mask == kKept);
}

}  // namespace photoline::bag_alignment
