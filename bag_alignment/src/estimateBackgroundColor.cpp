#include <algorithm>
#include <cstdint>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "bag_alignment.h"
#include "common/flatten_alpha.h"

namespace photoline::bag_alignment {
namespace {

// The most frequent colour must cover more than this share of the border band.
constexpr double kDominantShare = 0.1;
// The band is the outer fifth of the rows and of the columns on every side.
constexpr int kBandFraction = 5;
// A single-precision running count stops growing here (2^24 + 1 rounds back to 2^24).
constexpr std::uint32_t kFloatCountLimit = 1u << 24;

// Calls visit(pixel) for every band pixel, row by row: a band row whole, any
// other row only at its two side strips.
template <typename Visit>
void forEachBandPixel(const cv::Mat& bgr, Visit visit) {
  const int rows = bgr.rows;
  const int cols = bgr.cols;
  const int leftEnd = cols / kBandFraction + 1;                    // columns c <= C / 5
  const int rightStart = std::max(cols - cols / kBandFraction, leftEnd);  // columns c >= C - C / 5
  for (int r = 0; r < rows; ++r) {
    const cv::Vec3b* px = bgr.ptr<cv::Vec3b>(r);
    const bool wholeRow = r <= rows / kBandFraction || r >= rows - rows / kBandFraction;
    if (wholeRow || leftEnd >= cols) {
      for (int c = 0; c < cols; ++c) visit(px[c]);
    } else {
      for (int c = 0; c < leftEnd; ++c) visit(px[c]);
      for (int c = rightStart; c < cols; ++c) visit(px[c]);
    }
  }
}

}  // namespace

cv::Mat toThreeChannels(const cv::Mat& image) {
  CV_Assert(image.depth() == CV_8U);
  if (image.channels() == 1) {
    cv::Mat bgr;
    cv::cvtColor(image, bgr, cv::COLOR_GRAY2BGR);
    return bgr;
  }
  if (image.channels() == 4) return photoline::flattenAlpha(image);  // alpha 0 -> white, else c * (a / 255)
  return image;
}

BackgroundEstimate estimateBackgroundColor(const cv::Mat& image) {
  BackgroundEstimate estimate;
  if (image.data == nullptr || image.total() == 0) return estimate;
  const int channels = image.channels();
  if (channels != 1 && channels != 3 && channels != 4) {
    estimate.status = -2;
    return estimate;
  }
  const cv::Mat bgr = toThreeChannels(image);

  // Colour key = red + (green << 8) + (blue << 16). Instead of one counter per
  // possible colour, the band's pixels are sorted by blue (the key's top byte)
  // and each blue value's pixels are counted in a table of 2^16 green/red keys:
  // the same counts, visited in increasing key order.
  std::vector<std::uint32_t> perBlue(257, 0);
  forEachBandPixel(bgr, [&](const cv::Vec3b& p) { ++perBlue[p[0] + 1]; });
  for (int b = 0; b < 256; ++b) perBlue[b + 1] += perBlue[b];  // start of each blue's run
  const std::uint32_t bandPixels = perBlue[256];
  std::vector<std::uint16_t> greenRed(bandPixels);
  std::vector<std::uint32_t> next(perBlue.begin(), perBlue.end() - 1);
  forEachBandPixel(bgr, [&](const cv::Vec3b& p) {
    greenRed[next[p[0]]++] = static_cast<std::uint16_t>(p[2] | (p[1] << 8));
  });

  // Largest counter; among equal counters the smallest key (strictly greater replaces).
  std::vector<std::uint32_t> counts(1u << 16, 0);
  std::uint32_t bestCount = 0;
  std::uint32_t bestKey = 0;
  for (int b = 0; b < 256; ++b) {
    const std::uint32_t begin = perBlue[b];
    const std::uint32_t end = perBlue[b + 1];
    if (begin == end) continue;
    for (std::uint32_t i = begin; i < end; ++i) ++counts[greenRed[i]];
    for (std::uint32_t i = begin; i < end; ++i) {
      const std::uint32_t key = (static_cast<std::uint32_t>(b) << 16) | greenRed[i];
      const std::uint32_t n = counts[greenRed[i]];
      if (n > bestCount || (n == bestCount && key < bestKey)) {
        bestCount = n;
        bestKey = key;
      }
    }
    for (std::uint32_t i = begin; i < end; ++i) counts[greenRed[i]] = 0;
  }
  if (bestCount == 0) return estimate;

  // The total is counted in single precision.
  const float total = static_cast<float>(bandPixels < kFloatCountLimit ? bandPixels : kFloatCountLimit);
  const float share = static_cast<float>(bestCount) / total;
  if (static_cast<double>(share) > kDominantShare) {
    estimate.status = 0;
    estimate.blue = static_cast<int>((bestKey >> 16) & 0xff);
    estimate.green = static_cast<int>((bestKey >> 8) & 0xff);
    estimate.red = static_cast<int>(bestKey & 0xff);
  }
  return estimate;
}

}  // namespace photoline::bag_alignment
