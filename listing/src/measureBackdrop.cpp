// The backdrop: every pixel outside the product (widened a little so that its
// soft edge stays out), the frame and, where the profile allows one, the
// contact shadow. Read at full resolution (every pixel up to a million, then
// a regular grid of them) so that shares of exact values hold.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "listing.h"

namespace photoline::listing {

namespace {

constexpr double kMostPixels = 1e6;
constexpr double kMaskSide = 1000;      // the left-out pixels are marked on a grid this fine
constexpr double kProductMargin = 0.01;  // share of the short side the product is widened by

double histogramMedian(const std::array<double, 256>& h, double total) {
  double run = 0;
  for (int v = 0; v < 256; ++v) {
    run += h[static_cast<std::size_t>(v)];
    if (run >= total / 2) return v;
  }
  return 255;
}

}  // namespace

std::string backdropSummary(const BackdropFacts& b) {
  if (!b.measured) return "no backdrop";
  char colour[64];
  const double r = b.median[0], g = b.median[1], bl = b.median[2];
  if (std::max({r, g, bl}) - std::min({r, g, bl}) <= 2)
    std::snprintf(colour, sizeof colour, "%.0f", std::round((r + g + bl) / 3));
  else
    std::snprintf(colour, sizeof colour, "(%.0f, %.0f, %.0f)", r, g, bl);
  const double spread = std::max({b.spread[0], b.spread[1], b.spread[2]});
  const double pure = b.pureWhite * 100;
  char share[32];
  if (pure > 0 && pure < 0.5) std::snprintf(share, sizeof share, "< 1");
  else std::snprintf(share, sizeof share, "%.0f", std::floor(pure + 0.5));
  char text[160];
  std::snprintf(text, sizeof text, "backdrop %s \u00b1 %.0f, %s %% pure white", colour, std::ceil(spread), share);
  return text;
}

BackdropFacts measureBackdrop(const cv::Mat& bgr, const ProductFacts& product, const FrameFacts& frame,
                              const ListingInput& input) {
  BackdropFacts facts;
  const int w = bgr.cols, h = bgr.rows;
  // What is left out, on a grid of at most kMaskSide a side: the product
  // widened by a margin, the allowed shadow, the frame.
  const double k = std::min(1.0, kMaskSide / std::max(w, h));
  const cv::Size small(std::max(1, static_cast<int>(std::lround(w * k))), std::max(1, static_cast<int>(std::lround(h * k))));
  cv::Mat excluded(small, CV_8U, cv::Scalar(0));
  if (product.found && !product.mask.empty()) {
    cv::resize(product.mask, excluded, small, 0, 0, cv::INTER_AREA);
    excluded = excluded > 0;
    const int grow = std::max(1, static_cast<int>(std::lround(std::min(small.width, small.height) * kProductMargin)));
    cv::dilate(excluded, excluded, cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(2 * grow + 1, 2 * grow + 1)));
  }
  if (input.allowShadow && !product.shadow.empty()) {
    cv::Mat shade;
    cv::resize(product.shadow, shade, small, 0, 0, cv::INTER_AREA);
    excluded |= shade > 0;
  }
  const int f = frame.found && frame.width > 0 ? std::min(frame.width + std::max(2, std::min(w, h) / 100), std::min(w, h) / 2) : 0;
  const int step = std::max(1, static_cast<int>(std::ceil(std::sqrt(static_cast<double>(w) * h / kMostPixels))));
  std::array<std::array<double, 256>, 3> hist{};
  double total = 0, pure = 0, near = 0, bright = 0, shadow = 0, all = 0;
  std::vector<int> column(static_cast<std::size_t>(w));
  for (int x = 0; x < w; ++x) column[static_cast<std::size_t>(x)] = std::min(small.width - 1, static_cast<int>(x * k));
  for (int y = 0; y < h; y += step) {
    const cv::Vec3b* p = bgr.ptr<cv::Vec3b>(y);
    const uchar* e = excluded.ptr<uchar>(std::min(small.height - 1, static_cast<int>(y * k)));
    const uchar* s = product.shadow.empty() ? nullptr : product.shadow.ptr<uchar>(y);
    const bool inFrame = y < f || y >= h - f;
    for (int x = 0; x < w; x += step) {
      ++all;
      if (s && s[x]) ++shadow;
      if (inFrame || x < f || x >= w - f || e[column[static_cast<std::size_t>(x)]]) continue;
      const cv::Vec3b v = p[x];
      for (int c = 0; c < 3; ++c) hist[static_cast<std::size_t>(c)][v[c]] += 1;
      ++total;
      pure += v[0] == 255 && v[1] == 255 && v[2] == 255;
      near += v[0] >= 250 && v[1] >= 250 && v[2] >= 250;
      bright += v[0] >= 253 && v[1] >= 253 && v[2] >= 253;
    }
  }
  facts.shadow = (input.allowShadow && all > 0) ? shadow / all : 0;
  if (total < 1) return facts;
  facts.measured = true;
  facts.pureWhite = pure / total;
  facts.nearWhite = near / total;
  facts.atLeast253 = bright / total;
  for (int c = 0; c < 3; ++c) {
    const auto& hc = hist[static_cast<std::size_t>(c)];
    const double median = histogramMedian(hc, total);
    std::array<double, 256> dev{};
    for (int v = 0; v < 256; ++v) dev[static_cast<std::size_t>(std::abs(v - static_cast<int>(median)))] += hc[static_cast<std::size_t>(v)];
    facts.median[2 - c] = median;  // R, G, B
    facts.spread[2 - c] = histogramMedian(dev, total);
  }
  facts.summary = backdropSummary(facts);
  return facts;
}

}  // namespace photoline::listing
