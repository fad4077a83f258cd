// Block averaging: each target pixel is the mean of a whole bx x by block of
// source pixels (integer block sizes; the source's right and bottom remainder
// is not used).
#include <cstdint>
#include <vector>

#include "downsampling.h"

namespace photoline::downsampling {

bool blockAverage(const cv::Mat& source, cv::Size target, cv::Mat& dst) {
  const int tC = target.width;
  const int tR = target.height;
  // Integer block sizes, computed only once the target is known not to be empty.
  const int bx = tC > 0 ? source.cols / tC : 0;
  const int by = tR > 0 ? source.rows / tR : 0;
  if (!canResample(source, target, bx, by)) return false;

  const int channels = source.channels();
  cv::Mat out(tR, tC, source.type());
  const double norm = 1 / (static_cast<double>(bx) * by);
  // When the blocks end exactly on the last source row, that target row is truncated, not rounded.
  const bool truncateLast = static_cast<std::int64_t>(by) * tR == source.rows;
  const std::size_t used = static_cast<std::size_t>(tC) * bx;  // source columns that count
  std::vector<std::int64_t> sum(static_cast<std::size_t>(tC) * channels);
  for (int r = 0; r < tR; ++r) {
    std::fill(sum.begin(), sum.end(), 0);
    for (int j = r * by; j < (r + 1) * by; ++j) {
      const uchar* row = source.ptr<uchar>(j);
      for (std::size_t s = 0; s < used; ++s) {
        std::int64_t* a = sum.data() + (s / bx) * channels;
        const uchar* v = row + s * channels;
        for (int c = 0; c < channels; ++c) a[c] += v[c];
      }
    }
    const double half = truncateLast && r == tR - 1 ? 0.0 : 0.5;
    uchar* o = out.ptr<uchar>(r);
    // Kept as the low byte of the 64-bit result.
    for (std::size_t k = 0; k < sum.size(); ++k) o[k] = static_cast<uchar>(static_cast<std::int64_t>(sum[k] * norm + half));
  }
  dst = out;
  return true;
}

}  // namespace photoline::downsampling
