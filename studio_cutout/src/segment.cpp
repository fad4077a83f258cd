#include <algorithm>
#include <cmath>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "studio_cutout.h"

namespace photoline::studio_cutout {

namespace {

double quantile(const cv::Mat& values, const cv::Mat& mask, double q) {
  std::vector<float> v;
  for (int y = 0; y < values.rows; ++y) {
    const float* p = values.ptr<float>(y);
    const uchar* m = mask.ptr<uchar>(y);
    for (int x = 0; x < values.cols; ++x)
      if (m[x]) v.push_back(p[x]);
  }
  if (v.empty()) return 0;
  const std::size_t k = std::min(v.size() - 1, static_cast<std::size_t>(q * static_cast<double>(v.size())));
  std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(k), v.end());
  return v[k];
}

// Parts of the product made of nothing but edges that depart by their step
// alone and close nothing off: the seams of the backdrop itself (8-bit
// banding of a smooth gradient, compression block borders), backdrop.
void dropSeams(const cv::Mat& ribbon, cv::Mat& product, cv::Mat& backdrop) {
  cv::Mat labels, stats, centres;
  const int n = cv::connectedComponentsWithStats(product, labels, stats, centres, 8, CV_32S);
  if (n <= 1) return;
  std::vector<int> onRibbon(static_cast<std::size_t>(n), 0);
  for (int y = 0; y < product.rows; ++y) {
    const int* l = labels.ptr<int>(y);
    const uchar* r = ribbon.ptr<uchar>(y);
    for (int x = 0; x < product.cols; ++x)
      if (r[x]) ++onRibbon[static_cast<std::size_t>(l[x])];
  }
  // What each part closes off: the backdrop not reachable from outside its box.
  std::vector<uchar> seam(static_cast<std::size_t>(n), 0);
  bool any = false;
  for (int i = 1; i < n; ++i) {
    const int area = stats.at<int>(i, cv::CC_STAT_AREA);
    if (onRibbon[static_cast<std::size_t>(i)] < 0.9 * area) continue;
    const cv::Rect box(stats.at<int>(i, cv::CC_STAT_LEFT), stats.at<int>(i, cv::CC_STAT_TOP),
                       stats.at<int>(i, cv::CC_STAT_WIDTH), stats.at<int>(i, cv::CC_STAT_HEIGHT));
    cv::Mat part = labels(box) == i, framed;
    cv::copyMakeBorder(part, framed, 1, 1, 1, 1, cv::BORDER_CONSTANT, cv::Scalar(0));
    cv::floodFill(framed, cv::Point(0, 0), cv::Scalar(128));
    const int enclosed = cv::countNonZero(framed == 0);
    if (enclosed < 0.5 * area) any = seam[static_cast<std::size_t>(i)] = 255;
  }
  if (!any) return;
  for (int y = 0; y < product.rows; ++y) {
    const int* l = labels.ptr<int>(y);
    uchar* p = product.ptr<uchar>(y);
    uchar* b = backdrop.ptr<uchar>(y);
    for (int x = 0; x < product.cols; ++x)
      if (seam[static_cast<std::size_t>(l[x])]) {
        p[x] = 0;
        b[x] = 255;
      }
  }
}

}  // namespace

Segmentation segment(const cv::Mat& lab) {
  Segmentation seg;
  const cv::Size size = lab.size();
  const int bandWidth = std::max(2, cvRound(0.03 * std::min(size.width, size.height)));
  const cv::Mat band = borderBand(size, bandWidth);

  // The surface, first from the border band alone, then from every pixel
  // that lies on it, with more freedom (vignettes, sweeps).
  if (fitSurface(lab, band, 2, seg.surface) < 0) return seg;
  seg.model = evaluateSurface(seg.surface, size);
  seg.departure = departure(lab, seg.model);
  for (int round = 0; round < 2; ++round) {
    seg.noise = quantile(seg.departure, band, 0.5);
    seg.tolerance = std::clamp(3.5 * seg.noise, 2.0, 12.0);
    const cv::Mat near = seg.departure < seg.tolerance;
    Surface refined;
    if (fitSurface(lab, near, 4, refined) < 0) break;
    seg.surface = refined;
    seg.model = evaluateSurface(seg.surface, size);
    seg.departure = departure(lab, seg.model);
  }
  // The tolerance covers the band's grain and the odd compression block.
  seg.noise = quantile(seg.departure, band, 0.5);
  seg.tolerance = std::clamp(std::max(3.5 * seg.noise, 1.3 * quantile(seg.departure, band, 0.99)), 2.5, 14.0);
  const cv::Mat bandNear = (seg.departure < seg.tolerance) & band;
  seg.bandShare = static_cast<double>(cv::countNonZero(bandNear)) / std::max(1, cv::countNonZero(band));

  // Edges: steeper than the backdrop's own grain, widened by a pixel so an
  // outline closes.
  const cv::Mat grad = gradient(lab);
  seg.edgeLimit = std::max(1.2, 1.5 * quantile(grad, bandNear, 0.99));
  cv::Mat edges = grad >= seg.edgeLimit;
  cv::dilate(edges, edges, cv::Mat());
  seg.edges = edges;
  // A faint face (a white sole, a white bottle on white) departs by less
  // than the grain pixel by pixel, but steadily: averaged over a few pixels
  // it stands out of the backdrop's own averaged grain.
  // Only faint pixels are averaged, so that a strong product does not
  // spill into the backdrop next to it.
  cv::Mat offset, weight;
  cv::subtract(lab, seg.model, offset);
  cv::Mat(seg.departure < seg.tolerance).convertTo(weight, CV_32F, 1.0 / 255);
  {
    std::vector<cv::Mat> ch;
    cv::split(offset, ch);
    for (cv::Mat& c : ch) c = c.mul(weight);
    cv::merge(ch, offset);
  }
  cv::GaussianBlur(offset, offset, cv::Size(0, 0), 2.5);
  cv::GaussianBlur(weight, weight, cv::Size(0, 0), 2.5);
  cv::Mat spread;
  cv::merge(std::vector<cv::Mat>{weight, weight, weight}, spread);
  cv::divide(offset, cv::max(spread, 1e-3), offset);
  const cv::Mat steady = departure(offset, cv::Mat::zeros(size, CV_32FC3));
  const double steadyLimit = std::max(1.0, 1.5 * quantile(steady, bandNear, 0.99));
  const cv::Mat passable = (seg.departure < seg.tolerance) & ~edges & (steady < steadyLimit);
  // A shadow's faint outskirts are such a face too: the shadow may start there.
  const cv::Mat faint = (seg.departure < seg.tolerance) & ~edges & (steady >= steadyLimit);
  seg.backdrop = floodFrom(borderBand(size, 1), passable);

  // The shadow grows from the backdrop, the enclosed backdrop goes.
  // The shadow's own slope is gentle next to a product's outline.
  // A step is sharp where blurring flattens it (an outline, a thin part);
  // a shadow's rim is a ramp that keeps most of its slope.
  cv::Mat soft;
  cv::GaussianBlur(lab, soft, cv::Size(0, 0), 2.0);
  const cv::Mat ramp = grad < 1.5 * gradient(soft);
  const cv::Mat sharp = (grad >= std::max(2.0 * seg.edgeLimit, 2.5)) & ~ramp;
  cv::Mat barrier;
  cv::dilate(sharp, barrier, cv::Mat());
  seg.shadow = findShadow(lab, seg.model, seg.backdrop, ~seg.backdrop & ~barrier, barrier & ~seg.backdrop, ramp, faint, seg.tolerance);
  seg.product = ~(seg.backdrop | seg.shadow);
  dropSeams(seg.product & edges & (seg.departure < seg.tolerance), seg.product, seg.backdrop);
  // A halo of compression noise and colour bleeding round the product: as
  // light as the backdrop, a little off in colour, without a sharp edge.
  // It sits next to a strongly departing product and departs far less.
  cv::Mat strength;
  seg.departure.copyTo(strength);
  strength.setTo(0, ~seg.product);
  cv::dilate(strength, strength, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(13, 13)));
  cv::Mat halo(size, CV_8U, cv::Scalar(0));
  for (int y = 0; y < size.height; ++y) {
    const cv::Vec3f* p = lab.ptr<cv::Vec3f>(y);
    const cv::Vec3f* m = seg.model.ptr<cv::Vec3f>(y);
    const uchar* b = barrier.ptr<uchar>(y);
    const float* st = strength.ptr<float>(y);
    const float* d = seg.departure.ptr<float>(y);
    uchar* h = halo.ptr<uchar>(y);
    for (int x = 0; x < size.width; ++x) {
      const cv::Vec3f e = p[x] - m[x];
      // On a dark backdrop the ringing swings the lightness too, by a
      // fraction of the strong edge's own step.
      const double swing = m[x][0] < 25 ? std::max(0.5 * seg.tolerance, 0.1 * st[x]) : 0.5 * seg.tolerance;
      h[x] = !b[x] && st[x] >= 8 * seg.tolerance && d[x] < 0.2f * st[x] && std::abs(e[0]) < swing &&
                     std::hypot(e[1], e[2]) < 4 * seg.tolerance
                 ? 255
                 : 0;
    }
  }
  const cv::Mat peeled = growFrom(seg.backdrop | seg.shadow, halo & seg.product, 12);
  seg.backdrop |= peeled;
  seg.product &= ~peeled;
  removeEnclosedBackdrop(lab, seg.model, passable, edges, seg.tolerance, seg.noise, seg.product, seg.backdrop);
  // The shadow seen through a handle or a ring, grown from the backdrop found inside.
  const cv::Mat inner = findShadow(lab, seg.model, seg.backdrop, seg.product & ~barrier, seg.product & barrier, ramp, faint, seg.tolerance);
  seg.shadow |= inner;
  seg.product &= ~inner;
  const cv::Mat innerHalo = growFrom(seg.backdrop | seg.shadow, halo & seg.product, 12);
  seg.backdrop |= innerHalo;
  seg.product &= ~innerHalo;
  dropSpecks(seg.product, seg.backdrop);
  return seg;
}

}  // namespace photoline::studio_cutout
