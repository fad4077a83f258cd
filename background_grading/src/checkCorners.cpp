// The cluster each corner of the picture is clean in.
#include "background_grading.h"

namespace photoline::background_grading {
namespace {

// A corner window keeps its cluster with at least three quarters of its pixels in it.
constexpr int kCornerPixels = kBlockPixels * 3 / 4;

}  // namespace

int checkCorners(Grader& g) {
  // Top-left pixels (x, y): top-left, bottom-left, bottom-right, top-right.
  const int origin[4][2] = {{1, 1}, {1, g.h - 16}, {g.w - 16, g.h - 16}, {g.w - 16, 1}};
  int kept = 0;
  for (int k = 0; k < 4; ++k) {
    const int x0 = origin[k][0], y0 = origin[k][1];
    auto labelAt = [&](int x, int y) { return static_cast<int>(g.label[static_cast<std::size_t>(y) * g.w + x]); };
    int cluster = -1;
    for (int t = 0; t < kBlockSide && cluster < 0; ++t)
      if (labelAt(x0 + t, y0 + t) >= 0) cluster = labelAt(x0 + t, y0 + t);
    int inCluster = 0;
    bool mixed = false;
    if (cluster >= 0) {
      for (int y = y0; y < y0 + kBlockSide; ++y)
        for (int x = x0; x < x0 + kBlockSide; ++x) {
          const int l = labelAt(x, y);
          if (l == cluster) {
            ++inCluster;
          } else if (l >= 0) {
            mixed = true;
          }
        }
    }
    g.corner[k] = (cluster >= 0 && !mixed && inCluster >= kCornerPixels) ? cluster : -1;
    if (g.corner[k] >= 0) ++kept;
  }
  return kept;
}

}  // namespace photoline::background_grading
