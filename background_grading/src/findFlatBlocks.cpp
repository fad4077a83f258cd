// The flat blocks of the three outermost rings of the block grid.
#include "background_grading.h"

namespace photoline::background_grading {
namespace {

// First pixel of block q of a grid of `count` blocks over `size` pixels: the
// first half hugs the near edge (one pixel in), the second half the far edge,
// and the leftover pixels form a gap along the middle.
int blockStart(int q, int count, int size) {
  return 1 + kBlockSide * q + (q >= count / 2 ? size - 2 - kBlockSide * count : 0);
}

// The blocks of rings 0..kRings-1 as (column, row), in walk order: each ring's
// left column top to bottom, bottom row left to right, right column bottom to
// top, top row right to left, corners taken once.
std::vector<std::array<int, 2>> ringWalk(int cols, int rows) {
  std::vector<std::array<int, 2>> walk;
  for (int k = 0; k < kRings; ++k) {
    const int first = k, lastCol = cols - 1 - k, lastRow = rows - 1 - k;
    for (int r = first; r <= lastRow; ++r) walk.push_back({first, r});
    for (int q = first + 1; q <= lastCol; ++q) walk.push_back({q, lastRow});
    for (int r = lastRow - 1; r >= first; --r) walk.push_back({lastCol, r});
    for (int q = lastCol - 1; q > first; --q) walk.push_back({q, first});
  }
  return walk;
}

}  // namespace

void findFlatBlocks(Grader& g) {
  const int i = g.blockCols = (g.w - 2) / kBlockSide;
  const int j = g.blockRows = (g.h - 2) / kBlockSide;
  const std::vector<std::array<int, 2>> walk = ringWalk(i, j);

  std::vector<int> flatAt(walk.size(), -1);  // flat-block number of each walk position
  g.flatOrigin.clear();
  g.flatStats.clear();
  for (std::size_t pos = 0; pos < walk.size(); ++pos) {
    const int x0 = blockStart(walk[pos][0], i, g.w);
    const int y0 = blockStart(walk[pos][1], j, g.h);
    std::array<double, 3> sum{}, sumSq{};
    for (int y = y0; y < y0 + kBlockSide; ++y)
      for (int x = x0; x < x0 + kBlockSide; ++x) {
        const std::size_t p = static_cast<std::size_t>(y) * g.w + x;
        for (int c = 0; c < 3; ++c) {
          const double v = g.plane[c][p];
          sum[c] += v;
          sumSq[c] += v * v;
        }
      }
    Stats s;
    s.count = kBlockPixels;
    for (int c = 0; c < 3; ++c) {
      s.mean[c] = sum[c] / kBlockPixels;
      s.variance[c] = sumSq[c] / kBlockPixels - s.mean[c] * s.mean[c];
    }
    if (s.variance[0] + s.variance[1] + s.variance[2] >= kVarianceLimit) continue;
    const int number = static_cast<int>(g.flatStats.size());
    flatAt[pos] = number;
    g.flatOrigin.push_back({x0, y0});
    g.flatStats.push_back(s);
    for (int y = y0; y < y0 + kBlockSide; ++y)
      for (int x = x0; x < x0 + kBlockSide; ++x)
        g.label[static_cast<std::size_t>(y) * g.w + x] = static_cast<std::int16_t>(number);
  }
  if (g.flatStats.empty()) {
    g.failed = true;
    return;
  }

  mergeFlatBlocks(g);
  if (g.failed) return;

  // At least one of ring 0's corner blocks must be flat.
  const std::size_t corners[4] = {0, static_cast<std::size_t>(j - 1), static_cast<std::size_t>(j + i - 2),
                                  static_cast<std::size_t>(2 * j + i - 3)};
  bool anyCorner = false;
  for (int k = 0; k < 4; ++k) {
    const int flat = flatAt[corners[k]];
    g.corner[k] = flat >= 0 ? g.flatCluster[flat] : -1;
    if (flat >= 0) anyCorner = true;
  }
  if (!anyCorner) g.failed = true;
}

}  // namespace photoline::background_grading
