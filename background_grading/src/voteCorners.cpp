// The cluster most corners agree on.
#include <algorithm>

#include "background_grading.h"

namespace photoline::background_grading {

std::optional<Vote> voteCorners(const Grader& g) {
  std::array<int, 4> sorted = g.corner;
  std::sort(sorted.begin(), sorted.end());  // unset corners (-1) first
  int set = 0;
  for (int c : sorted)
    if (c >= 0) ++set;
  if (set < 2) return std::nullopt;

  Vote vote;
  for (int k = 4 - set; k < 4;) {
    int run = 1;
    while (k + run < 4 && sorted[k + run] == sorted[k]) ++run;
    const int c = sorted[k];
    // Equal groups (two pairs): the bigger cluster, then the lower index
    // (which comes first in the sorted order).
    if (run > vote.votes ||
        (run == vote.votes && g.clusters[c].stats.count > g.clusters[vote.winner].stats.count)) {
      vote.votes = run;
      vote.winner = c;
    }
    k += run;
  }
  return vote;
}

}  // namespace photoline::background_grading
