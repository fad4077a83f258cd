// Merging near colours: the pixels within the tolerance of each top colour.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <vector>

#include "background_rate.h"

namespace photoline::background_rate {
namespace {

// The distinct colours as one strictly ascending key list. The measurement
// passes its own list, already in that order, and it is used in place; a list
// in any other order is sorted into a copy (a repeated key keeps its first count).
class ColorLookup {
 public:
  ColorLookup(const int* colors, const int* counts, std::size_t size) : keys_(colors), counts_(counts), size_(size) {
    bool ascending = true;
    for (std::size_t i = 1; i < size && ascending; ++i) ascending = colors[i - 1] < colors[i];
    if (ascending) return;
    std::vector<std::pair<int, int>> pairs(size);
    for (std::size_t i = 0; i < size; ++i) pairs[i] = {colors[i], counts[i]};
    std::stable_sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    pairs.erase(std::unique(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.first == b.first; }),
                pairs.end());
    ownKeys_.reserve(pairs.size());
    ownCounts_.reserve(pairs.size());
    for (const auto& p : pairs) {
      ownKeys_.push_back(p.first);
      ownCounts_.push_back(p.second);
    }
    keys_ = ownKeys_.data();
    counts_ = ownCounts_.data();
    size_ = ownKeys_.size();
  }

  // Sum of the counts of the keys in [first, last].
  std::int64_t sumOfRange(int first, int last) const {
    const int* begin = keys_;
    const int* end = keys_ + size_;
    std::int64_t sum = 0;
    for (const int* k = std::lower_bound(begin, end, first); k != end && *k <= last; ++k) sum += counts_[k - begin];
    return sum;
  }

 private:
  const int* keys_;
  const int* counts_;
  std::size_t size_;
  std::vector<int> ownKeys_, ownCounts_;
};

// Every colour whose bytes each lie within d of the centre's (and within
// 0..255), the centre included. For fixed bytes 0 and 1 the candidate keys
// are consecutive, so each such pair is one range of the sorted list.
std::int64_t sumNearColors(const ColorLookup& lookup, int centerKey, int d) {
  const int c0 = (centerKey >> 16) & 0xFF, c1 = (centerKey >> 8) & 0xFF, c2 = centerKey & 0xFF;
  const int lo2 = std::max(0, c2 - d), hi2 = std::min(255, c2 + d);
  std::int64_t sum = 0;
  for (int b0 = std::max(0, c0 - d); b0 <= std::min(255, c0 + d); ++b0)
    for (int b1 = std::max(0, c1 - d); b1 <= std::min(255, c1 + d); ++b1) {
      const int base = (b0 << 16) | (b1 << 8);
      sum += lookup.sumOfRange(base | lo2, base | hi2);
    }
  return sum;
}

}  // namespace
}  // namespace photoline::background_rate

int computeColorRange(int* topCounts, int* topColors, int* counts, int* colors, unsigned long colorCount,
                      unsigned char tolerance, int& best) {
  using namespace photoline::background_rate;
  if (topCounts == nullptr || topColors == nullptr || counts == nullptr || colors == nullptr || colorCount == 0)
    return 0;
  const ColorLookup lookup(colors, counts, colorCount);
  std::int64_t largest = 0;
  for (int place = 0; place < kTopPlaces; ++place) {
    if (topCounts[place] == 0) continue;  // an empty place
    const std::int64_t sum = sumNearColors(lookup, topColors[place], tolerance);
    if (sum > largest) {  // the first place with the largest sum wins
      largest = sum;
      best = place;
    }
  }
  // Counts of one image's frame cannot exceed an int; a caller's own arrays might.
  return static_cast<int>(std::min<std::int64_t>(largest, INT_MAX));
}
