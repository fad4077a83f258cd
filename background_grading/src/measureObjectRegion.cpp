// The interior plus every frame pixel outside the background that reaches it.
#include <deque>

#include "background_grading.h"

namespace photoline::background_grading {

std::int64_t measureObjectRegion(Grader& g, int winner) {
  // Starts from the interior's area, whose pixels already carry kInterior and are skipped below.
  // For 500 x 400 with bands of 75 and 60 that is 350 x 280 = 98000.
  std::int64_t count = static_cast<std::int64_t>(g.w - 2 * g.bandCols) * (g.h - 2 * g.bandRows);
  std::deque<int> queue;
  auto examine = [&](int p) {
    const int x = p % g.w, y = p / g.w;
    const int around[4] = {x > 0 ? p - 1 : -1, x < g.w - 1 ? p + 1 : -1, y > 0 ? p - g.w : -1,
                           y < g.h - 1 ? p + g.w : -1};
    for (int q : around) {
      if (q < 0 || g.label[q] == winner || g.label[q] == kInterior) continue;
      // Relabelling doubles as the visited mark, so each pixel counts once. It overwrites the
      // other clusters' labels, so the corners must be checked before this runs.
      g.label[q] = kInterior;
      ++count;
      queue.push_back(q);
    }
  };
  for (int seed : g.seeds) examine(seed);
  while (!queue.empty()) {
    const int p = queue.front();
    queue.pop_front();
    examine(p);
  }
  return count;
}

}  // namespace photoline::background_grading
