// Merging neighbouring flat blocks of near-identical colour into clusters.
#include <algorithm>
#include <tuple>

#include "background_grading.h"

namespace photoline::background_grading {
namespace {

// With several clusters left, fewer flat blocks than both grid sides and no
// cluster of this many pixels (24 blocks) give up.
constexpr std::int64_t kSmallestLoneCluster = static_cast<std::int64_t>(kBlockPixels) * 24;

struct Candidate {
  double distance = 0;
  std::int64_t count = 0;
  int lower = 0, higher = 0;
  Stats merged;
};

// Nearest first, then the bigger merge, then by the two indices.
struct CandidateOrder {
  bool operator()(const Candidate& a, const Candidate& b) const {
    return std::make_tuple(a.distance, -a.count, a.lower, a.higher) <
           std::make_tuple(b.distance, -b.count, b.lower, b.higher);
  }
};
using CandidateList = std::set<Candidate, CandidateOrder>;

// Cluster index of every flat block and the clusters themselves, while merging.
struct Merging {
  std::vector<Cluster> clusters;
  std::vector<bool> alive;
  std::vector<int> blockCluster;
};

void addCandidate(const Merging& m, int a, int b, CandidateList& list) {
  Candidate c;
  c.lower = std::min(a, b);
  c.higher = std::max(a, b);
  c.distance = colourDistance(m.clusters[c.lower].colour, m.clusters[c.higher].colour);
  if (c.distance >= kColourDistanceLimit) return;
  c.merged = pool(m.clusters[c.lower].stats, m.clusters[c.higher].stats);
  c.count = c.merged.count;
  list.insert(c);
}

// Take the nearest candidate until none is left: the lower index survives with
// the merged statistics and takes over the other's neighbours and blocks.
void mergeAll(Merging& m, CandidateList& list) {
  while (!list.empty()) {
    const Candidate c = *list.begin();
    Cluster& keep = m.clusters[c.lower];
    Cluster& gone = m.clusters[c.higher];
    keep.stats = c.merged;
    keep.colour = toLch(c.merged.mean[0], c.merged.mean[1], c.merged.mean[2]);
    for (int nb : gone.neighbours) {
      if (nb == c.lower) continue;
      keep.neighbours.insert(nb);
      m.clusters[nb].neighbours.erase(c.higher);
      m.clusters[nb].neighbours.insert(c.lower);
    }
    keep.neighbours.erase(c.higher);
    gone.neighbours.clear();
    m.alive[c.higher] = false;
    for (int& owner : m.blockCluster)
      if (owner == c.higher) owner = c.lower;
    for (auto it = list.begin(); it != list.end();) {
      const bool involved = it->lower == c.lower || it->higher == c.lower || it->lower == c.higher ||
                            it->higher == c.higher;
      it = involved ? list.erase(it) : std::next(it);
    }
    for (int nb : keep.neighbours) addCandidate(m, c.lower, nb, list);
  }
}

// Number the surviving clusters 0, 1, ... by their lowest flat block.
void renumber(Merging& m) {
  std::vector<int> newIndex(m.clusters.size(), -1);
  std::vector<Cluster> kept;
  for (int owner : m.blockCluster) {
    if (newIndex[owner] >= 0) continue;
    newIndex[owner] = static_cast<int>(kept.size());
    kept.push_back(m.clusters[owner]);
  }
  for (Cluster& c : kept) {
    std::set<int> renamed;
    for (int nb : c.neighbours) renamed.insert(newIndex[nb]);
    c.neighbours = std::move(renamed);
  }
  for (int& owner : m.blockCluster) owner = newIndex[owner];
  m.clusters = std::move(kept);
  m.alive.assign(m.clusters.size(), true);
}

}  // namespace

void mergeFlatBlocks(Grader& g) {
  const int blocks = static_cast<int>(g.flatStats.size());
  Merging m;
  m.clusters.resize(blocks);
  m.alive.assign(blocks, true);
  m.blockCluster.resize(blocks);
  for (int b = 0; b < blocks; ++b) {
    m.clusters[b].stats = g.flatStats[b];
    const auto& mean = g.flatStats[b].mean;
    m.clusters[b].colour = toLch(mean[0], mean[1], mean[2]);
    m.blockCluster[b] = b;
  }

  // Neighbours: the flat blocks just left of and just above each block's first pixel.
  CandidateList list;
  for (int b = 0; b < blocks; ++b) {
    const int x0 = g.flatOrigin[b][0], y0 = g.flatOrigin[b][1];
    const std::size_t touching[2] = {static_cast<std::size_t>(y0) * g.w + (x0 - 1),
                                     static_cast<std::size_t>(y0 - 1) * g.w + x0};
    for (std::size_t p : touching) {
      const int other = g.label[p];
      if (other < 0) continue;
      m.clusters[b].neighbours.insert(other);
      m.clusters[other].neighbours.insert(b);
      addCandidate(m, b, other, list);
    }
  }
  mergeAll(m, list);
  renumber(m);

  if (m.clusters.size() > 1) {
    std::int64_t largest = 0;
    for (const Cluster& c : m.clusters) largest = std::max(largest, c.stats.count);
    if (blocks < g.blockCols && blocks < g.blockRows && largest < kSmallestLoneCluster) {
      g.failed = true;
      return;
    }
    // Second round: every cluster neighbours every other.
    const int count = static_cast<int>(m.clusters.size());
    for (int a = 0; a < count; ++a)
      for (int b = 0; b < count; ++b)
        if (a != b) m.clusters[a].neighbours.insert(b);
    list.clear();
    for (int a = 0; a < count; ++a)
      for (int b = a + 1; b < count; ++b) addCandidate(m, a, b, list);
    mergeAll(m, list);
    renumber(m);
  }

  g.clusters = std::move(m.clusters);
  g.flatCluster = std::move(m.blockCluster);
}

}  // namespace photoline::background_grading
