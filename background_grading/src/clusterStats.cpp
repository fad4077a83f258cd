// Pixel counts, means and variances of blocks and clusters.
#include "background_grading.h"

namespace photoline::background_grading {

// Counts weight the means; the variances pool as the weighted mean of
// (variance + mean^2) less the new mean^2.
Stats pool(const Stats& a, const Stats& b) {
  Stats out;
  out.count = a.count + b.count;
  const double na = static_cast<double>(a.count);
  const double nb = static_cast<double>(b.count);
  const double total = static_cast<double>(out.count);
  for (int c = 0; c < 3; ++c) {
    out.mean[c] = (na * a.mean[c] + nb * b.mean[c]) / total;
    out.variance[c] = (na * (a.variance[c] + a.mean[c] * a.mean[c]) + nb * (b.variance[c] + b.mean[c] * b.mean[c])) /
                          total -
                      out.mean[c] * out.mean[c];
  }
  return out;
}

Stats single(int red, int green, int blue) {
  Stats s;
  s.count = 1;
  s.mean = {static_cast<double>(red), static_cast<double>(green), static_cast<double>(blue)};
  return s;
}

void joinCluster(Grader& g, int c, int pixel) {
  g.label[pixel] = static_cast<std::int16_t>(c);
  Cluster& cluster = g.clusters[c];
  cluster.stats = pool(cluster.stats, single(g.plane[0][pixel], g.plane[1][pixel], g.plane[2][pixel]));
  cluster.colour = toLch(cluster.stats.mean[0], cluster.stats.mean[1], cluster.stats.mean[2]);
}

}  // namespace photoline::background_grading
