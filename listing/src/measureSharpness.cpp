// Sharpness of the product: how much the strongest edges of the product's
// region lose when the picture is blurred by a further 2 px. A sharp edge
// loses most (its peak gradient falls by about three times), an edge already
// soft loses little; the ratio does not depend on the edges' contrast. Read
// at a fixed working scale (the long side brought to 1200 px; a small photo
// is enlarged at most twice), so a picture gives about the same answer at
// 1000 px and at 3000 px.
#include <algorithm>
#include <cmath>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "listing.h"

namespace photoline::listing {

namespace {

constexpr int kWorkingSide = 2400;
constexpr double kMostEnlargement = 1;  // a small photo is read as it is: enlarging would blur it
constexpr double kProbeBlur = 2.0;     // the further blur, working pixels
constexpr double kStrongest = 0.01;    // the strong edges' gradient: what this share of the region reaches
constexpr double kEdgeShare = 0.3;
constexpr int kTiles = 6;              // the region is read in up to 6 x 6 tiles     // pixels near an edge reach this share of it
constexpr double kMargin = 0.02;       // the product's box widened by this share of its long side

// The largest value within the mask that a share of its pixels reach.
double quantileOf(const cv::Mat& values, const cv::Mat& mask, double share) {
  // Every pixel of a regular grid of at most about a quarter million.
  const int step = std::max(1, static_cast<int>(std::sqrt(static_cast<double>(values.total()) / 250000.0)));
  std::vector<float> v;
  v.reserve(values.total() / static_cast<std::size_t>(step * step) + 1);
  for (int y = 0; y < values.rows; y += step) {
    const float* p = values.ptr<float>(y);
    const uchar* m = mask.empty() ? nullptr : mask.ptr<uchar>(y);
    for (int x = 0; x < values.cols; x += step)
      if (!m || m[x]) v.push_back(p[x]);
  }
  if (v.empty()) return 0;
  const std::size_t k = std::min(v.size() - 1, static_cast<std::size_t>(v.size() * share));
  std::nth_element(v.begin(), v.begin() + static_cast<long>(k), v.end(), std::greater<float>());
  return v[k];
}

cv::Mat gradientOf(const cv::Mat& grey) {
  cv::Mat gx, gy, g;
  cv::Sobel(grey, gx, CV_32F, 1, 0, 3);
  cv::Sobel(grey, gy, CV_32F, 0, 1, 3);
  cv::magnitude(gx, gy, g);
  return g;
}

}  // namespace

SharpnessFacts measureSharpness(const cv::Mat& bgr, const ProductFacts& product) {
  SharpnessFacts facts;
  cv::Rect region(0, 0, bgr.cols, bgr.rows);
  if (product.found && product.box.area() > 0) {
    const int m = static_cast<int>(std::lround(std::max(product.box.width, product.box.height) * kMargin)) + 2;
    region = cv::Rect(product.box.x - m, product.box.y - m, product.box.width + 2 * m, product.box.height + 2 * m) & region;
  }
  const double scale = std::min(kMostEnlargement, static_cast<double>(kWorkingSide) / std::max(bgr.cols, bgr.rows));
  cv::Mat grey;
  cv::cvtColor(bgr(region), grey, cv::COLOR_BGR2GRAY);
  cv::Mat mask;
  if (product.found && !product.mask.empty()) {
    const int grow = std::max(3, static_cast<int>(std::lround(std::max(region.width, region.height) * kMargin)));
    cv::dilate(product.mask(region), mask, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(2 * grow + 1, 2 * grow + 1)));
  }
  if (scale != 1.0) {
    cv::resize(grey, grey, cv::Size(), scale, scale, scale < 1.0 ? cv::INTER_AREA : cv::INTER_LINEAR);
    if (!mask.empty()) cv::resize(mask, mask, grey.size(), 0, 0, cv::INTER_NEAREST);
  }
  if (grey.cols < 8 || grey.rows < 8) return facts;
  cv::Mat f;
  grey.convertTo(f, CV_32F);
  cv::Mat soft;
  cv::GaussianBlur(f, soft, cv::Size(0, 0), kProbeBlur);
  // Near the strong edges (where the blurred gradient is high), the energy of
  // the gradient before and after the further blur.
  const cv::Mat g0 = gradientOf(f), g2 = gradientOf(soft);
  const double strong = quantileOf(g2, mask, kStrongest);
  // Per tile of the region: a product in focus somewhere is in focus (depth
  // of field), so the sharpest tiles count.
  const int tilesX = std::max(1, std::min(kTiles, g0.cols / 32)), tilesY = std::max(1, std::min(kTiles, g0.rows / 32));
  std::vector<double> before(static_cast<std::size_t>(tilesX * tilesY), 0), after(before.size(), 0);
  std::vector<int> count(before.size(), 0);
  for (int y = 0; y < g0.rows; ++y) {
    const float* a = g0.ptr<float>(y);
    const float* b = g2.ptr<float>(y);
    const uchar* m = mask.empty() ? nullptr : mask.ptr<uchar>(y);
    const int ty = std::min(tilesY - 1, y * tilesY / g0.rows);
    for (int x = 0; x < g0.cols; ++x)
      if ((!m || m[x]) && b[x] >= kEdgeShare * strong && b[x] > 0) {
        const std::size_t t = static_cast<std::size_t>(ty * tilesX + std::min(tilesX - 1, x * tilesX / g0.cols));
        before[t] += static_cast<double>(a[x]) * a[x];
        after[t] += static_cast<double>(b[x]) * b[x];
        ++count[t];
      }
  }
  int total = 0;
  for (int c : count) total += c;
  std::vector<double> ratios;
  for (std::size_t t = 0; t < before.size(); ++t)
    if (count[t] >= std::max(16, total / (4 * static_cast<int>(before.size()))) && after[t] > 1e-6)
      ratios.push_back(before[t] / after[t]);
  std::sort(ratios.begin(), ratios.end(), std::greater<double>());
  // The second sharpest tile, so that one tile of noise or print does not decide.
  const double value = ratios.empty() ? 0 : ratios[std::min<std::size_t>(1, ratios.size() - 1)];
  if (ratios.empty()) return facts;  // no edges: nothing to judge
  facts.measured = true;
  facts.scale = scale;
  facts.value = value;
  return facts;
}

}  // namespace photoline::listing
