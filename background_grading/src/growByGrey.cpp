// Growing the clusters over pixels of the same quantised grey level.
#include <algorithm>

#include "background_grading.h"

namespace photoline::background_grading {
namespace {

// Median-cut boxes the grey levels are quantised into.
constexpr int kGreyBoxes = 128;
// Colour of a box that holds no pixel.
constexpr int kEmptyBoxColour = 156;

int greyOf(double red, double green, double blue) {
  return static_cast<int>(0.21 * red + 0.72 * green + 0.07 * blue);
}

// The quantised grey of each grey level 0..255. The picture is grey, so its
// three channels are equal: a box is a run of the picture's sorted grey levels,
// its longest side is its first channel's, and a box splits after the first
// half (rounded up) of its pixels along that channel. Among boxes with equal
// longest sides the earliest in the list splits first; a split box is replaced
// by its lower then its upper half, appended at the end. Each level takes the
// colour of the nearest box; among equally near boxes the one that leaves the
// queue first wins, and boxes leave it as they would be split: longest side
// first, the earliest in the list among equal sides.
std::array<int, 256> quantiseGreys(const std::vector<int>& grey) {
  std::array<std::int64_t, 256> hist{};
  for (int v : grey) ++hist[v];
  std::vector<int> sorted;
  sorted.reserve(grey.size());
  for (int v = 0; v < 256; ++v) sorted.insert(sorted.end(), static_cast<std::size_t>(hist[v]), v);
  std::vector<std::int64_t> prefix(sorted.size() + 1, 0);
  for (std::size_t k = 0; k < sorted.size(); ++k) prefix[k + 1] = prefix[k] + sorted[k];

  struct Box {
    std::size_t first, last;  // [first, last) of the sorted levels
  };
  auto side = [&](const Box& b) { return b.last - b.first < 2 ? 0 : sorted[b.last - 1] - sorted[b.first]; };
  std::vector<Box> boxes{{0, sorted.size()}};
  while (static_cast<int>(boxes.size()) < kGreyBoxes) {
    std::size_t pick = 0;
    for (std::size_t k = 1; k < boxes.size(); ++k)
      if (side(boxes[k]) > side(boxes[pick])) pick = k;
    const Box b = boxes[pick];
    const std::size_t cut = b.first + (b.last - b.first + 1) / 2;
    boxes.erase(boxes.begin() + static_cast<std::ptrdiff_t>(pick));
    boxes.push_back({b.first, cut});
    boxes.push_back({cut, b.last});
  }
  std::stable_sort(boxes.begin(), boxes.end(), [&](const Box& a, const Box& b) { return side(a) > side(b); });
  std::vector<int> colour;
  for (const Box& b : boxes) {
    const std::int64_t count = static_cast<std::int64_t>(b.last - b.first);
    colour.push_back(count == 0 ? kEmptyBoxColour : static_cast<int>((prefix[b.last] - prefix[b.first]) / count));
  }
  std::array<int, 256> quantised{};
  for (int v = 0; v < 256; ++v) {
    std::size_t best = 0;
    for (std::size_t k = 1; k < colour.size(); ++k)
      if (std::abs(colour[k] - v) < std::abs(colour[best] - v)) best = k;
    const double q = colour[best];
    quantised[v] = greyOf(q, q, q);
  }
  return quantised;
}

}  // namespace

void growByGrey(Grader& g) {
  std::vector<int> grey(static_cast<std::size_t>(g.n));
  for (std::size_t p = 0; p < grey.size(); ++p) grey[p] = greyOf(g.plane[0][p], g.plane[1][p], g.plane[2][p]);
  const std::array<int, 256> quantised = quantiseGreys(grey);
  std::vector<int> level(grey.size());
  for (std::size_t p = 0; p < grey.size(); ++p) level[p] = quantised[grey[p]];

  // A free neighbour (left, right, above, below) of the same level joins the
  // pixel's cluster and is stacked to be expanded in turn.
  std::vector<int> stack;
  auto examine = [&](int p) {
    const int c = g.label[p];
    for (int q : neighboursOf(g, p)) {
      if (q < 0 || g.label[q] != kFree || level[q] != level[p]) continue;
      joinCluster(g, c, q);
      stack.push_back(q);
    }
  };
  for (int p = 0; p < static_cast<int>(g.n); ++p)
    if (g.label[p] >= 0) examine(p);
  while (!stack.empty()) {
    const int p = stack.back();
    stack.pop_back();
    examine(p);
  }
}

}  // namespace photoline::background_grading
