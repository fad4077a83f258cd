// How wide the product's sharpest edges are: across each strong edge of the
// product's region, the distance over which the level climbs from 10 % to
// 90 % of its step, said as the σ of the Gaussian blur that spreads a clean
// step that wide (a step blurred with σ climbs 10..90 % over 2.56 σ). The
// width does not depend on the edge's contrast, on the surface's texture or on
// how many edges there are; a product in focus somewhere is in focus, so the
// sharpest tenth of its edges decides. Read at the photo's own size, brought
// down to at most 2400 px on its long side (never enlarged: enlarging would
// widen every edge).
#include <algorithm>
#include <cmath>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "listing.h"

namespace photoline::listing {

namespace {

constexpr int kWorkingSide = 2400;
constexpr double kMargin = 0.02;        // the product's box and mask widened by this share of its long side
constexpr double kStrongShare = 0.25;   // strong edges: a gradient of at least this share of the region's strongest
constexpr double kStrongest = 0.005;    // ... the gradient that this share of the region's pixels reach
constexpr double kLeastStep = 12;       // levels: a smaller step is noise or faint print
constexpr int kReach = 9;               // pixels read on each side of an edge
constexpr double kStepAt = 0.5;         // ... every half pixel
constexpr int kMostEdges = 6000;        // edges read, spread evenly over the candidates
constexpr int kLeastEdges = 12;         // fewer isolated edges: nothing to judge
constexpr double kSharpest = 0.1;       // the value: the width that the sharpest tenth of the edges reach
constexpr double kClimb = 2.5631;       // 10..90 % of a Gaussian step, in σ

// Bilinear sample of a float picture; false outside it.
bool sample(const cv::Mat& f, double x, double y, double& v) {
  if (x < 0 || y < 0 || x > f.cols - 1.001 || y > f.rows - 1.001) return false;
  const int x0 = static_cast<int>(x), y0 = static_cast<int>(y);
  const double ax = x - x0, ay = y - y0;
  const float* r0 = f.ptr<float>(y0);
  const float* r1 = f.ptr<float>(y0 + 1);
  v = (r0[x0] * (1 - ax) + r0[x0 + 1] * ax) * (1 - ay) + (r1[x0] * (1 - ax) + r1[x0 + 1] * ax) * ay;
  return true;
}

// The 10..90 % climb across the edge at (x, y) along the unit direction
// (dx, dy), pixels; negative when the edge is not one clean step (another
// edge nearby, a line rather than a step, too small a step).
double climbAcross(const cv::Mat& f, int x, int y, double dx, double dy) {
  constexpr int n = static_cast<int>(2 * kReach / kStepAt) + 1;
  double p[n];
  for (int i = 0; i < n; ++i) {
    const double t = -kReach + i * kStepAt;
    if (!sample(f, x + t * dx, y + t * dy, p[i])) return -1;
  }
  // The plateaus: the outer two pixels on each side.
  const int plateau = static_cast<int>(2 / kStepAt);
  double lo = 0, hi = 0;
  for (int i = 0; i < plateau; ++i) {
    lo += p[i];
    hi += p[n - 1 - i];
  }
  lo /= plateau;
  hi /= plateau;
  const double step = hi - lo;
  if (step < kLeastStep) return -1;
  // One clean step: the profile travels little more than the step itself.
  double travel = 0;
  for (int i = 1; i < n; ++i) travel += std::abs(p[i] - p[i - 1]);
  if (travel > 1.3 * step) return -1;
  // Where the profile first climbs over 10 % and first reaches 90 % of the step.
  const double low = lo + 0.1 * step, high = lo + 0.9 * step;
  double a = -1, b = -1;
  for (int i = 1; i < n && a < 0; ++i)
    if (p[i] > low) a = (i - 1 + (low - p[i - 1]) / (p[i] - p[i - 1])) * kStepAt;
  for (int i = 1; i < n && b < 0; ++i)
    if (p[i] >= high) b = (i - 1 + (high - p[i - 1]) / (p[i] - p[i - 1])) * kStepAt;
  if (a < 0 || b < 0 || b <= a) return -1;
  return b - a;
}

}  // namespace

EdgeWidthFacts measureEdgeWidth(const cv::Mat& bgr, const ProductFacts& product) {
  EdgeWidthFacts facts;
  cv::Rect region(0, 0, bgr.cols, bgr.rows);
  if (product.found && product.box.area() > 0) {
    const int m = static_cast<int>(std::lround(std::max(product.box.width, product.box.height) * kMargin)) + kReach + 2;
    region = cv::Rect(product.box.x - m, product.box.y - m, product.box.width + 2 * m, product.box.height + 2 * m) & region;
  }
  const double scale = std::min(1.0, static_cast<double>(kWorkingSide) / std::max(bgr.cols, bgr.rows));
  cv::Mat grey;
  cv::cvtColor(bgr(region), grey, cv::COLOR_BGR2GRAY);
  cv::Mat mask;
  if (product.found && !product.mask.empty()) {
    const int grow = std::max(3, static_cast<int>(std::lround(std::max(region.width, region.height) * kMargin)));
    cv::dilate(product.mask(region), mask, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(2 * grow + 1, 2 * grow + 1)));
  }
  if (scale != 1.0) {
    cv::resize(grey, grey, cv::Size(), scale, scale, cv::INTER_AREA);
    if (!mask.empty()) cv::resize(mask, mask, grey.size(), 0, 0, cv::INTER_NEAREST);
  }
  if (grey.cols < 4 * kReach || grey.rows < 4 * kReach) return facts;
  cv::Mat f;
  grey.convertTo(f, CV_32F);
  cv::Mat gx, gy, g;
  cv::Sobel(f, gx, CV_32F, 1, 0, 3, 0.125);
  cv::Sobel(f, gy, CV_32F, 0, 1, 3, 0.125);
  cv::magnitude(gx, gy, g);
  // The region's strongest gradient, on a grid of at most a quarter million pixels.
  std::vector<float> values;
  const int grid = std::max(1, static_cast<int>(std::sqrt(static_cast<double>(g.total()) / 250000.0)));
  for (int y = 0; y < g.rows; y += grid) {
    const float* r = g.ptr<float>(y);
    const uchar* m = mask.empty() ? nullptr : mask.ptr<uchar>(y);
    for (int x = 0; x < g.cols; x += grid)
      if (!m || m[x]) values.push_back(r[x]);
  }
  if (values.empty()) return facts;
  const std::size_t k = std::min(values.size() - 1, static_cast<std::size_t>(values.size() * kStrongest));
  std::nth_element(values.begin(), values.begin() + static_cast<long>(k), values.end(), std::greater<float>());
  const double strong = std::max(kLeastStep / 8.0, kStrongShare * values[k]);
  // Candidates: pixels whose gradient is strong and greatest along its own direction.
  std::vector<cv::Point> candidates;
  for (int y = kReach; y < g.rows - kReach; ++y) {
    const float* r = g.ptr<float>(y);
    const float* rx = gx.ptr<float>(y);
    const float* ry = gy.ptr<float>(y);
    const uchar* m = mask.empty() ? nullptr : mask.ptr<uchar>(y);
    for (int x = kReach; x < g.cols - kReach; ++x) {
      if (r[x] < strong || (m && !m[x])) continue;
      const int sx = std::abs(rx[x]) * 2.414f > std::abs(ry[x]) ? (rx[x] > 0 ? 1 : -1) : 0;
      const int sy = std::abs(ry[x]) * 2.414f > std::abs(rx[x]) ? (ry[x] > 0 ? 1 : -1) : 0;
      if (r[x] >= g.at<float>(y + sy, x + sx) && r[x] > g.at<float>(y - sy, x - sx)) candidates.emplace_back(x, y);
    }
  }
  const std::size_t stride = std::max<std::size_t>(1, candidates.size() / kMostEdges);
  std::vector<double> widths;
  for (std::size_t i = 0; i < candidates.size(); i += stride) {
    const cv::Point c = candidates[i];
    const double ax = gx.at<float>(c), ay = gy.at<float>(c), len = std::hypot(ax, ay);
    const double w = climbAcross(f, c.x, c.y, ax / len, ay / len);
    if (w > 0) widths.push_back(w / kClimb);
  }
  facts.edges = static_cast<int>(widths.size());
  if (widths.size() < static_cast<std::size_t>(kLeastEdges)) return facts;
  const std::size_t q = static_cast<std::size_t>(widths.size() * kSharpest);
  std::nth_element(widths.begin(), widths.begin() + static_cast<long>(q), widths.end());
  facts.measured = true;
  facts.width = widths[q];
  facts.scale = scale;
  return facts;
}

}  // namespace photoline::listing
