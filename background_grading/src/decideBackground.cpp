// Growing the clusters, letting the corners vote, and grading the winner.
#include <algorithm>
#include <limits>

#include "background_grading.h"

namespace photoline::background_grading {
namespace {

// Frame pixels that are neither background nor connected to the product: this
// many more than the background's own pixels reject the picture.
constexpr std::int64_t kClutterAllowance = 900;
// Side below which the ring-size rule is scaled down.
constexpr int kRingReferenceSide = 512;
// The grade must be above this.
constexpr double kMinimumGrade = 25.0;

}  // namespace

bool gridHoldsRings(int w, int h) {
  if (w <= 0 || h <= 0) return false;
  const std::int64_t cols = (w - 2) / kBlockSide, rows = (h - 2) / kBlockSide;
  if (cols < 2 * kRings || rows < 2 * kRings) return false;
  // Pixel indices are ints and flat-block numbers 16-bit labels.
  if (static_cast<std::int64_t>(w) * h > std::numeric_limits<int>::max()) return false;
  return 6 * (cols + rows - 6) <= std::numeric_limits<std::int16_t>::max();
}

std::int64_t ringLimit(int w, int h) {
  const std::int64_t i = (w - 2) / kBlockSide, j = (h - 2) / kBlockSide;
  const std::int64_t ring = static_cast<std::int64_t>(kBlockPixels) * 2 * (i + j - 2);
  const int longer = std::max(w, h);
  if (longer >= kRingReferenceSide) return ring;
  return static_cast<std::int64_t>(static_cast<double>(ring) * (longer / static_cast<double>(kRingReferenceSide)));
}

std::optional<double> judgeWinner(const Stats& winner, int votes, bool transparent, std::int64_t pixels,
                                  std::int64_t objectPixels, std::int64_t ringLimit) {
  if (votes < 2) return std::nullopt;
  for (double v : winner.variance)
    if (v > kVarianceLimit) return std::nullopt;
  // 97, 99 or 100 at most for 2, 3 or 4 votes.
  const double grade =
      101 - (16 >> votes) - 10.0 * (winner.variance[0] + winner.variance[1] + winner.variance[2]);
  if (!transparent) {
    if (pixels - objectPixels >= winner.count + kClutterAllowance) return std::nullopt;
    if (ringLimit >= winner.count) return std::nullopt;
  }
  if (!(grade > kMinimumGrade)) return std::nullopt;
  return grade;
}

GradeResult decideBackground(Grader& g) {
  for (auto& l : g.label)
    if (l >= 0) l = static_cast<std::int16_t>(g.flatCluster[l]);
  growByGrey(g);
  growByColour(g);

  int largest = 0;
  for (int c = 1; c < static_cast<int>(g.clusters.size()); ++c)
    if (g.clusters[c].stats.count > g.clusters[largest].stats.count) largest = c;

  GradeResult none;
  if (checkCorners(g) == 0) return none;
  const std::optional<Vote> vote = voteCorners(g);
  if (!vote || vote->winner != largest) return none;
  const Stats& winner = g.clusters[vote->winner].stats;
  const std::int64_t object = g.transparent ? 0 : measureObjectRegion(g, vote->winner);
  const std::optional<double> grade =
      judgeWinner(winner, vote->votes, g.transparent, g.n, object, ringLimit(g.w, g.h));
  if (!grade) return none;

  GradeResult result;
  result.found = 1;
  result.red = static_cast<int>(winner.mean[0]);
  result.green = static_cast<int>(winner.mean[1]);
  result.blue = static_cast<int>(winner.mean[2]);
  result.varianceRed = winner.variance[0];
  result.varianceGreen = winner.variance[1];
  result.varianceBlue = winner.variance[2];
  result.grade = static_cast<int>(*grade);
  return result;
}

}  // namespace photoline::background_grading
