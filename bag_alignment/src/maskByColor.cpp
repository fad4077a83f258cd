#include <cstdlib>

#include "bag_alignment.h"

namespace photoline::bag_alignment {
namespace {

// Tolerance around the background colour, and the near-colour share above
// which it narrows as more of the picture lies near that colour.
constexpr int kDefaultTolerance = 10;
constexpr double kNarrowingRatio = 0.4;

int colorTolerance(float nearColorRatio) {
  if (!(static_cast<double>(nearColorRatio) > kNarrowingRatio)) return kDefaultTolerance;  // NaN too
  // (1 - ratio) * 10 in single precision, then rounded half up.
  const float scaled = (1.0f - nearColorRatio) * static_cast<float>(kDefaultTolerance);
  const int tolerance = static_cast<int>(static_cast<double>(scaled) + 0.5);
  return tolerance < 1 ? 1 : tolerance;
}

}  // namespace

cv::Mat maskByColor(const cv::Mat& image, const BgrColor& colour, float nearColorRatio) {
  CV_Assert(image.depth() == CV_8U && image.channels() >= 3);
  const int tolerance = colorTolerance(nearColorRatio);
  const int stride = image.channels();
  cv::Mat mask(image.size(), CV_8UC1);
  for (int r = 0; r < image.rows; ++r) {
    const uchar* px = image.ptr<uchar>(r);
    uchar* out = mask.ptr<uchar>(r);
    for (int c = 0; c < image.cols; ++c, px += stride) {
      const bool near = std::abs(px[0] - colour.blue) < tolerance && std::abs(px[1] - colour.green) < tolerance &&
                        std::abs(px[2] - colour.red) < tolerance;
      out[c] = near ? 255 : 0;
    }
  }
  return mask;
}

}  // namespace photoline::bag_alignment
