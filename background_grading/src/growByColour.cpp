// Growing the clusters over frame pixels of near-identical colour, nearest first.
#include <queue>

#include "background_grading.h"

namespace photoline::background_grading {

void growByColour(Grader& g) {
  std::vector<Lch> colour(static_cast<std::size_t>(g.n));
  // Interior entries keep the default colour; they are never compared, since only kFree pixels are
  // candidates.
  for (std::size_t p = 0; p < colour.size(); ++p)
    if (g.label[p] != kInterior) colour[p] = toLch(g.plane[0][p], g.plane[1][p], g.plane[2][p]);

  struct Entry {
    double distance;
    std::int64_t order;
    int pixel;
  };
  // Smallest distance first; among equal distances the one inserted last.
  auto later = [](const Entry& a, const Entry& b) {
    return a.distance != b.distance ? a.distance > b.distance : a.order < b.order;
  };
  std::priority_queue<Entry, std::vector<Entry>, decltype(later)> queue(later);
  std::int64_t inserted = 0;

  auto examine = [&](int p) {
    const int c = g.label[p];
    for (int q : neighboursOf(g, p)) {
      if (q < 0 || g.label[q] != kFree) continue;
      // The cluster's colour is its running mean, which every join shifts, so the outcome depends
      // on the order in which pixels are examined.
      const double d = colourDistance(g.clusters[c].colour, colour[q]);
      if (!(d < kColourDistanceLimit)) continue;
      // Joining at once takes q out of kFree, so it is queued at most once and the first cluster
      // to reach it keeps it.
      joinCluster(g, c, q);
      queue.push({d, inserted++, q});
    }
  };
  for (int p = 0; p < static_cast<int>(g.n); ++p)
    if (g.label[p] >= 0) examine(p);
  while (!queue.empty()) {
    const int p = queue.top().pixel;
    queue.pop();
    examine(p);
  }
}

}  // namespace photoline::background_grading
