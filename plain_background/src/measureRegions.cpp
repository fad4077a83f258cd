#include <algorithm>

#include "plain_background.h"

namespace photoline::plain_background {

RegionStatistics measureRegions(const cv::Mat& padded, cv::Mat& labels, std::vector<int> representative) {
  // Every pixel, frame included, takes its family's representative.
  for (int y = 0; y < labels.rows; ++y) {
    int* label = labels.ptr<int>(y);
    for (int x = 0; x < labels.cols; ++x) label[x] = representative[label[x]];
  }

  // The representative table is no longer needed: it becomes the pixel count.
  std::vector<int>& count = representative;
  std::fill(count.begin(), count.end(), 0);
  for (int y = 0; y < labels.rows; ++y) {
    const int* label = labels.ptr<int>(y);
    for (int x = 0; x < labels.cols; ++x) ++count[label[x]];
  }

  // Once read, each count becomes the label's place in stats.large (-1: not large).
  RegionStatistics stats;
  std::vector<int>& slot = count;
  for (std::size_t l = 0; l < count.size(); ++l) {
    const int n = count[l];
    stats.total += n;
    if (n > kLargeRegion) stats.anyAbove = true;
    slot[l] = -1;
    if (n >= kLargeRegion) {
      slot[l] = static_cast<int>(stats.large.size());
      LargeRegion region;
      region.label = static_cast<int>(l);
      region.count = n;
      stats.large.push_back(region);
    }
  }
  if (stats.large.empty()) return stats;

  // Byte sums of the large regions only; 64-bit, since a bright background of a few
  // million pixels passes what 32 bits hold.
  std::vector<std::int64_t> sums(3 * stats.large.size(), 0);
  for (int y = 0; y < labels.rows; ++y) {
    const int* label = labels.ptr<int>(y);
    const uchar* p = padded.ptr<uchar>(y);
    for (int x = 0; x < labels.cols; ++x, p += 3) {
      const int s = slot[label[x]];
      if (s < 0) continue;
      sums[3 * s] += p[0];
      sums[3 * s + 1] += p[1];
      sums[3 * s + 2] += p[2];
    }
  }
  for (std::size_t s = 0; s < stats.large.size(); ++s)
    for (int c = 0; c < 3; ++c)
      stats.large[s].mean[c] = static_cast<float>(sums[3 * s + c]) / static_cast<float>(stats.large[s].count);
  return stats;
}

}  // namespace photoline::plain_background
