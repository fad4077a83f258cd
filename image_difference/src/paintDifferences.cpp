// Paint the difference picture of two BGR images and count the pixels that differ.
#include <algorithm>
#include <cstdlib>

#include "image_difference.h"

namespace {

const cv::Vec3b kMagenta(255, 0, 255);  // stands in for a pixel outside an image

// Tint of two samples a and s by their sum: the mean m = (int)(a x 0.5 + s x 0.5)
// (exact in double, so it depends on the sum alone), then blue and red
// (int)(m x 0.75 + 63.75) and green (int)(m x 0.5).
struct Tint {
  uchar blueRed[511];
  uchar green[511];
  Tint() {
    for (int sum = 0; sum <= 510; ++sum) {
      const int m = static_cast<int>(sum * 0.5);
      blueRed[sum] = static_cast<uchar>(static_cast<int>(m * 0.75 + 63.75));
      green[sum] = static_cast<uchar>(static_cast<int>(m * 0.5));
    }
  }
};

// One output pixel: the tinted mean when the channel differences add up to
// more than the threshold, else the second image's pixel. True when tinted.
inline bool paint(const uchar* a, const uchar* s, uchar* o, int threshold, const Tint& tint) {
  const int d = std::abs(a[0] - s[0]) + std::abs(a[1] - s[1]) + std::abs(a[2] - s[2]);
  const bool differs = d > threshold;
  const uchar b = tint.blueRed[a[0] + s[0]], g = tint.green[a[1] + s[1]], r = tint.blueRed[a[2] + s[2]];
  o[0] = differs ? b : s[0];
  o[1] = differs ? g : s[1];
  o[2] = differs ? r : s[2];
  return differs;
}

}  // namespace

namespace photoline::image_difference {

bool paintDifferences(const cv::Mat& first, const cv::Mat& second, cv::Mat& result, int threshold, long long& differing) {
  if (!hasPixels(first) || !hasPixels(second)) return false;
  // Pixels are read as three bytes each: anything else would be misread.
  if (first.type() != CV_8UC3 || second.type() != CV_8UC3) return false;
  static const Tint kTint;

  const int width = std::max(first.cols, second.cols);
  const int height = std::max(first.rows, second.rows);
  cv::Mat out(height, width, CV_8UC3);  // every pixel is painted below
  long long count = 0;  // the canvas may hold more pixels than an int counts
  for (int i = 0; i < height; ++i) {
    const uchar* a = i < first.rows ? first.ptr<uchar>(i) : nullptr;
    const uchar* s = i < second.rows ? second.ptr<uchar>(i) : nullptr;
    uchar* o = out.ptr<uchar>(i);
    int j = 0;
    if (a && s) {  // where both images have pixels
      const int both = std::min(first.cols, second.cols);
      for (; j < both; ++j) count += paint(a + 3 * j, s + 3 * j, o + 3 * j, threshold, kTint);
    }
    // Beyond one image's edge, its pixel is magenta.
    for (; j < width; ++j) {
      const uchar* pa = (a && j < first.cols) ? a + 3 * j : kMagenta.val;
      const uchar* ps = (s && j < second.cols) ? s + 3 * j : kMagenta.val;
      count += paint(pa, ps, o + 3 * j, threshold, kTint);
    }
  }
  result = out;
  differing = count;
  return true;
}

}  // namespace photoline::image_difference
