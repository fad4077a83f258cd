// The product: what departs from a smooth model of the backdrop (a quadratic
// surface per channel fitted to the photo's outer ring, so that sweeps,
// gradients and vignettes stay backdrop), together with every strong edge,
// closed and with its holes filled. A soft contact shadow (darker than the
// backdrop, of the backdrop's hue, without edges) is set apart.
#include <algorithm>
#include <cmath>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "listing.h"

namespace photoline::listing {

namespace {

constexpr int kWorkingSide = 640;      // long side the product is looked for at
constexpr double kRing = 0.01;         // the outer ring the backdrop is fitted to (share of the short side)
constexpr double kLeastDeparture = 10;  // levels a product pixel differs from the backdrop at least
constexpr double kLeastEdge = 24;       // gradient (Scharr / 16) of an edge at least
constexpr double kNoiseFactor = 5;     // both limits rise with the backdrop's own noise
constexpr double kShadowDepth = 110;    // a shadow darkens the backdrop by at most this much
constexpr double kLeastArea = 0.002;   // share of the photo a product covers at least
constexpr double kPartShare = 0.05;    // a separate part counts when it is this share of the largest
constexpr double kLeastFit = 0.5;      // share of the ring the backdrop model must fit
constexpr double kMostNoise = 12;
constexpr int kTrimmedRounds = 3;
constexpr double kHardOutline = 0.8;    // shade whose outline is mostly edges is a grey product
constexpr double kShadeHue = 0.06;      // a shadow keeps the backdrop's hue within this share
constexpr double kSmoothing = 0.6;      // blur of the working copy against grain, working pixels
constexpr double kLeastCut = 0.004;     // share of the photo's outline a cut product covers at least      // a backdrop noisier than this is no backdrop (a wallpaper, a scene)


constexpr double kLeastRun = 0.1;       // share of a side a faint cut product's mask runs along

struct Fit {
  cv::Mat model;      // CV_32FC3, working size
  double noise = 0;   // robust spread of the ring around the model, levels
  double inliers = 0; // share of the ring the model fits
};

// Quadratic surface a + bx + cy + dx² + exy + fy² per channel, fitted to the
// ring with two rounds of outlier rejection (a product touching the edge).
Fit fitBackdrop(const cv::Mat& img) {
  const int w = img.cols, h = img.rows;
  const int ring = std::max(2, static_cast<int>(std::lround(std::min(w, h) * kRing)));
  std::vector<cv::Point> points;
  const int step = std::max(1, (w + h) / 500);
  for (int y = 0; y < h; y += step)
    for (int x = 0; x < w; x += step)
      if (y < ring || y >= h - ring || x < ring || x >= w - ring) points.emplace_back(x, y);
  const int n = static_cast<int>(points.size());
  cv::Mat design(n, 6, CV_64F), values(n, 3, CV_64F);
  for (int i = 0; i < n; ++i) {
    const double x = (points[i].x - w / 2.0) / w, y = (points[i].y - h / 2.0) / h;
    double* d = design.ptr<double>(i);
    d[0] = 1; d[1] = x; d[2] = y; d[3] = x * x; d[4] = x * y; d[5] = y * y;
    const cv::Vec3f v = img.at<cv::Vec3f>(points[i]);
    for (int c = 0; c < 3; ++c) values.at<double>(i, c) = v[c];
  }
  // Start from the ring's median colour: only pixels near it take part in the
  // first fit, so that a product along an edge cannot pull the surface.
  std::vector<uchar> keep(static_cast<std::size_t>(n), 1);
  int kept = 0;
  {
    double median[3];
    std::vector<double> column(static_cast<std::size_t>(n));
    for (int c = 0; c < 3; ++c) {
      for (int i = 0; i < n; ++i) column[static_cast<std::size_t>(i)] = values.at<double>(i, c);
      std::nth_element(column.begin(), column.begin() + n / 2, column.end());
      median[c] = column[static_cast<std::size_t>(n / 2)];
    }
    std::vector<double> deviation(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
      double d = 0;
      for (int c = 0; c < 3; ++c) d = std::max(d, std::abs(values.at<double>(i, c) - median[c]));
      deviation[static_cast<std::size_t>(i)] = d;
    }
    std::vector<double> sorted = deviation;
    std::nth_element(sorted.begin(), sorted.begin() + n / 2, sorted.end());
    const double limit = std::max(12.0, 4 * 1.4826 * sorted[static_cast<std::size_t>(n / 2)]);
    for (int i = 0; i < n; ++i) {
      keep[static_cast<std::size_t>(i)] = deviation[static_cast<std::size_t>(i)] <= limit;
      kept += keep[static_cast<std::size_t>(i)];
    }
  }
  cv::Mat coef(6, 3, CV_64F, cv::Scalar(0));
  double noise = 0;
  for (int round = 0; round < kTrimmedRounds + 3; ++round) {
    cv::Mat a(kept, 6, CV_64F), b(kept, 3, CV_64F);
    for (int i = 0, k = 0; i < n; ++i)
      if (keep[static_cast<std::size_t>(i)]) {
        design.row(i).copyTo(a.row(k));
        values.row(i).copyTo(b.row(k));
        ++k;
      }
    if (kept < 12) break;
    cv::solve(a, b, coef, cv::DECOMP_SVD);
    cv::Mat fitted = design * coef;
    std::vector<double> residuals(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
      double r = 0;
      for (int c = 0; c < 3; ++c) r = std::max(r, std::abs(values.at<double>(i, c) - fitted.at<double>(i, c)));
      residuals[static_cast<std::size_t>(i)] = r;
    }
    std::vector<double> sorted;
    for (int i = 0; i < n; ++i)
      if (keep[static_cast<std::size_t>(i)]) sorted.push_back(residuals[static_cast<std::size_t>(i)]);
    std::sort(sorted.begin(), sorted.end());
    noise = sorted[sorted.size() / 2] * 1.4826;
    // The first rounds keep at most the best fitting 70 %, so that a shadow or
    // a product along a good part of the ring cannot hold the surface.
    double limit = std::max(6.0, 3.5 * noise);
    if (round < kTrimmedRounds) limit = std::max(6.0, std::min(limit, sorted[sorted.size() * 7 / 10]));
    kept = 0;
    for (int i = 0; i < n; ++i) {
      keep[static_cast<std::size_t>(i)] = residuals[static_cast<std::size_t>(i)] <= limit;
      kept += keep[static_cast<std::size_t>(i)];
    }
  }
  Fit fit;
  fit.noise = noise;
  fit.inliers = n > 0 ? static_cast<double>(kept) / n : 0;
  fit.model.create(h, w, CV_32FC3);
  for (int y = 0; y < h; ++y) {
    cv::Vec3f* row = fit.model.ptr<cv::Vec3f>(y);
    const double yy = (y - h / 2.0) / h;
    for (int x = 0; x < w; ++x) {
      const double xx = (x - w / 2.0) / w;
      const double t[6] = {1, xx, yy, xx * xx, xx * yy, yy * yy};
      for (int c = 0; c < 3; ++c) {
        double v = 0;
        for (int k = 0; k < 6; ++k) v += t[k] * coef.at<double>(k, c);
        row[x][c] = static_cast<float>(v);
      }
    }
  }
  return fit;
}

// Holes of a mask (what the border cannot reach) filled in.
cv::Mat filled(const cv::Mat& mask) {
  cv::Mat padded;
  cv::copyMakeBorder(mask, padded, 1, 1, 1, 1, cv::BORDER_CONSTANT, cv::Scalar(0));
  cv::floodFill(padded, cv::Point(0, 0), cv::Scalar(128));
  cv::Mat holes = padded(cv::Rect(1, 1, mask.cols, mask.rows)) == 0;
  return mask | holes;
}

// The box drawn in at full resolution: the working size widens the product by
// a pixel or two on each side; a box side moves in while its line of the
// photo holds no pixel that departs from the backdrop.
cv::Rect tightBox(const cv::Mat& bgr, cv::Rect box, const cv::Mat& model, double scale, double departure) {
  const int most = static_cast<int>(std::ceil(3 / scale));
  auto departs = [&](int x, int y) {
    const cv::Vec3b p = bgr.at<cv::Vec3b>(y, x);
    const cv::Vec3f m = model.at<cv::Vec3f>(std::min(model.rows - 1, static_cast<int>(y * scale)),
                                            std::min(model.cols - 1, static_cast<int>(x * scale)));
    for (int c = 0; c < 3; ++c)
      if (std::abs(static_cast<double>(p[c]) - m[c]) > departure) return true;
    return false;
  };
  auto rowHolds = [&](int y) {
    int n = 0;
    for (int x = box.x; x < box.x + box.width; ++x) n += departs(x, y);
    return n >= 2;
  };
  auto columnHolds = [&](int x) {
    int n = 0;
    for (int y = box.y; y < box.y + box.height; ++y) n += departs(x, y);
    return n >= 2;
  };
  for (int i = 0; i < most && box.height > 2 && !rowHolds(box.y); ++i) { ++box.y; --box.height; }
  for (int i = 0; i < most && box.height > 2 && !rowHolds(box.y + box.height - 1); ++i) --box.height;
  for (int i = 0; i < most && box.width > 2 && !columnHolds(box.x); ++i) { ++box.x; --box.width; }
  for (int i = 0; i < most && box.width > 2 && !columnHolds(box.x + box.width - 1); ++i) --box.width;
  return box;
}

}  // namespace

ProductFacts measureProduct(const cv::Mat& bgr, const ListingInput& input) {
  ProductFacts facts;
  const double scale = std::min(1.0, static_cast<double>(kWorkingSide) / std::max(bgr.cols, bgr.rows));
  cv::Mat small;
  if (scale < 1.0) cv::resize(bgr, small, cv::Size(), scale, scale, cv::INTER_AREA);
  else small = bgr.clone();
  if (small.cols < 16 || small.rows < 16) return facts;
  cv::Mat img;
  small.convertTo(img, CV_32FC3);
  cv::GaussianBlur(img, img, cv::Size(0, 0), kSmoothing);

  const Fit fit = fitBackdrop(img);
  facts.quality = std::clamp(fit.inliers * (1.0 - fit.noise / (2 * kMostNoise)), 0.0, 1.0);
  if (fit.inliers < kLeastFit || fit.noise > kMostNoise) return facts;

  const double departure = std::max(kLeastDeparture, kNoiseFactor * fit.noise);
  const double edgeLimit = std::max(kLeastEdge, 2 * kNoiseFactor * fit.noise);
  const int w = img.cols, h = img.rows;
  cv::Mat grey;
  cv::cvtColor(img, grey, cv::COLOR_BGR2GRAY);
  cv::Mat gx, gy, gradient;
  cv::Scharr(grey, gx, CV_32F, 1, 0, 1.0 / 16);
  cv::Scharr(grey, gy, CV_32F, 0, 1, 1.0 / 16);
  cv::magnitude(gx, gy, gradient);

  cv::Mat seed(h, w, CV_8U, cv::Scalar(0)), shadow(h, w, CV_8U, cv::Scalar(0));
  for (int y = 0; y < h; ++y) {
    const cv::Vec3f* p = img.ptr<cv::Vec3f>(y);
    const cv::Vec3f* m = fit.model.ptr<cv::Vec3f>(y);
    const float* g = gradient.ptr<float>(y);
    uchar* s = seed.ptr<uchar>(y);
    uchar* sh = shadow.ptr<uchar>(y);
    for (int x = 0; x < w; ++x) {
      double most = 0, darker = 1e9, lighter = -1e9;
      for (int c = 0; c < 3; ++c) {
        const double d = m[x][c] - p[x][c];
        most = std::max(most, std::abs(d));
        darker = std::min(darker, d);
        lighter = std::max(lighter, d);
      }
      const bool edge = g[x] > edgeLimit;
      if (most <= departure && !edge) continue;
      // Darker in every channel by about the same share, and without edges: shade on the backdrop.
      const double mean = (m[x][0] + m[x][1] + m[x][2]) / 3.0;
      const double pm = (p[x][0] + p[x][1] + p[x][2]) / 3.0;
      bool shade = false;
      if (!edge && darker > 0 && mean > 1 && pm > 1 && mean - pm <= kShadowDepth) {
        double hue = 0;
        for (int c = 0; c < 3; ++c) hue = std::max(hue, std::abs(p[x][c] / pm - m[x][c] / mean));
        shade = hue < kShadeHue;
      }
      if (shade) sh[x] = 255;
      else s[x] = 255;
    }
  }
  // Shade with a hard outline (a grey product on a grey backdrop) is product:
  // a contact shadow fades into the backdrop.
  {
    // Read each patch of shade whole: closed, its holes filled.
    cv::morphologyEx(shadow, shadow, cv::MORPH_CLOSE, cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(5, 5)));
    shadow = filled(shadow) & ~seed;
    cv::Mat labels;
    const int count = cv::connectedComponents(shadow, labels, 8, CV_32S);
    cv::Mat inner, nearSeed;
    cv::erode(shadow, inner, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(3, 3)));
    cv::dilate(seed, nearSeed, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(5, 5)));
    const float soft = static_cast<float>(std::max(4.0, 0.4 * departure));
    std::vector<int> outline(static_cast<std::size_t>(count), 0), hard(static_cast<std::size_t>(count), 0);
    for (int y = 0; y < h; ++y) {
      const int* l = labels.ptr<int>(y);
      const uchar* sh = shadow.ptr<uchar>(y);
      const uchar* in = inner.ptr<uchar>(y);
      const uchar* ns = nearSeed.ptr<uchar>(y);
      const float* g = gradient.ptr<float>(y);
      for (int x = 0; x < w; ++x)
        if (sh[x] && !in[x]) {
          // Along the product's own edges, or a sharp step to the backdrop.
          ++outline[static_cast<std::size_t>(l[x])];
          hard[static_cast<std::size_t>(l[x])] += ns[x] || g[x] > soft;
        }
    }
    for (int y = 0; y < h; ++y) {
      const int* l = labels.ptr<int>(y);
      uchar* s = seed.ptr<uchar>(y);
      uchar* sh = shadow.ptr<uchar>(y);
      for (int x = 0; x < w; ++x) {
        const std::size_t k = static_cast<std::size_t>(l[x]);
        if (sh[x] && (outline[k] == 0 || hard[k] > kHardOutline * outline[k])) {
          s[x] = 255;
          sh[x] = 0;
        }
      }
    }
  }
  const int side = std::max(3, static_cast<int>(std::lround(std::min(w, h) * 0.012)) | 1);
  const cv::Mat round = cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(side, side));
  cv::Mat mask;
  cv::morphologyEx(seed, mask, cv::MORPH_CLOSE, round);
  mask = filled(mask);
  cv::morphologyEx(mask, mask, cv::MORPH_OPEN, cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(3, 3)));

  // Keep the largest part and the parts of a good share of it.
  cv::Mat labels, stats, centroids;
  const int count = cv::connectedComponentsWithStats(mask, labels, stats, centroids, 8, CV_32S);
  int largest = 0;
  for (int i = 1; i < count; ++i) largest = std::max(largest, stats.at<int>(i, cv::CC_STAT_AREA));
  const double least = std::max(kLeastArea * w * h, kPartShare * largest);
  std::vector<uchar> keep(static_cast<std::size_t>(count), 0);
  int area = 0;
  for (int i = 1; i < count; ++i)
    if (stats.at<int>(i, cv::CC_STAT_AREA) >= least) {
      keep[static_cast<std::size_t>(i)] = 1;
      area += stats.at<int>(i, cv::CC_STAT_AREA);
    }
  cv::Mat product(h, w, CV_8U, cv::Scalar(0));
  for (int y = 0; y < h; ++y) {
    const int* l = labels.ptr<int>(y);
    uchar* o = product.ptr<uchar>(y);
    for (int x = 0; x < w; ++x) o[x] = keep[static_cast<std::size_t>(l[x])] ? 255 : 0;
  }
  if (area < kLeastArea * w * h) return facts;

  // Cut by an edge: product along more than a little of the outermost line.
  // Read on the photo's own outermost pixels, where the product's mask (at
  // the working size, widened by the closing) says it may reach: a product a
  // few pixels from the edge is whole.
  int touching = 0, outline = 0;
  const double inverse = 1.0 / scale;
  auto visit = [&](int fx, int fy) {
    ++outline;
    const int x = std::min(w - 1, static_cast<int>(fx * scale)), y = std::min(h - 1, static_cast<int>(fy * scale));
    if (!product.at<uchar>(y, x)) return;
    const cv::Vec3b p = bgr.at<cv::Vec3b>(fy, fx);
    const cv::Vec3f m = fit.model.at<cv::Vec3f>(y, x);
    double most = 0, darker = 1e9;
    for (int c = 0; c < 3; ++c) {
      most = std::max(most, std::abs(static_cast<double>(p[c]) - m[c]));
      darker = std::min(darker, static_cast<double>(m[c]) - p[c]);
    }
    if (most <= departure) return;
    // Shade reaching the edge (a shadow under a product that stands low) is not the product.
    const double mean = (m[0] + m[1] + m[2]) / 3.0, pm = (p[0] + p[1] + p[2]) / 3.0;
    if (darker > 0 && pm > 1 && mean - pm <= kShadowDepth) {
      double hue = 0;
      for (int c = 0; c < 3; ++c) hue = std::max(hue, std::abs(p[c] / pm - m[c] / mean));
      if (hue < kShadeHue) return;
    }
    ++touching;
  };
  for (int x = 0; x < bgr.cols; ++x) {
    visit(x, 0);
    visit(x, bgr.rows - 1);
  }
  for (int y = 1; y < bgr.rows - 1; ++y) {
    visit(0, y);
    visit(bgr.cols - 1, y);
  }
  facts.touchesEdge = touching > std::max(3.0, kLeastCut * outline);
  // A faint product (a white bottle on white, glass) may depart too little
  // to be seen pixel by pixel at the edge: it is cut where its mask runs
  // along a good span of one side and the photo's outermost line steps
  // sharply at both ends of that span (its outline crossing the edge; a
  // shadow reaching the edge fades out instead).
  auto hardStep = [&](int fx, int fy, bool alongRow) {
    const int reach = static_cast<int>(std::ceil(2 / scale)) + 3;
    const int length = alongRow ? bgr.cols : bgr.rows;
    const int at = alongRow ? fx : fy;
    for (int k = std::max(2, at - reach); k <= std::min(length - 3, at + reach); ++k) {
      const cv::Vec3b a = alongRow ? bgr.at<cv::Vec3b>(fy, k - 2) : bgr.at<cv::Vec3b>(k - 2, fx);
      const cv::Vec3b b = alongRow ? bgr.at<cv::Vec3b>(fy, k + 2) : bgr.at<cv::Vec3b>(k + 2, fx);
      for (int c = 0; c < 3; ++c)
        if (std::abs(a[c] - b[c]) >= kLeastEdge) return true;
    }
    return false;
  };
  for (int side = 0; side < 4 && !facts.touchesEdge; ++side) {
    const bool alongRow = side < 2;
    const cv::Mat line = alongRow ? product.row(side == 0 ? 0 : h - 1) : product.col(side == 2 ? 0 : w - 1);
    const int length = static_cast<int>(line.total());
    const int fixed = side == 0 || side == 2 ? 0 : (alongRow ? bgr.rows - 1 : bgr.cols - 1);
    for (int i = 0; i < length && !facts.touchesEdge;) {
      if (!line.at<uchar>(i)) {
        ++i;
        continue;
      }
      int j = i;
      while (j < length && line.at<uchar>(j)) ++j;
      if (j - i >= kLeastRun * length) {
        // The run's ends in photo pixels (one that reaches a corner is not
        // held: a wide shadow runs off the photo's sides).
        const int from = static_cast<int>(i * inverse), to = std::min(static_cast<int>(j * inverse), (alongRow ? bgr.cols : bgr.rows) - 1);
        const bool first = i > 0 && (alongRow ? hardStep(from, fixed, true) : hardStep(fixed, from, false));
        const bool last = j < length && (alongRow ? hardStep(to, fixed, true) : hardStep(fixed, to, false));
        facts.touchesEdge = first && last;
      }
      i = j;
    }
  }

  facts.found = true;
  facts.source = "backdrop";
  cv::Mat full;
  cv::resize(product, full, bgr.size(), 0, 0, cv::INTER_LINEAR);
  facts.mask = full >= 128;
  // The shadow widened over its faint fringe, which departs too little to be seen pixel by pixel.
  cv::Mat fringe;
  const int spread = 2 * side + 1;
  cv::dilate(shadow, fringe, cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(spread, spread)));
  cv::Mat shade;
  cv::resize(fringe & ~product, shade, bgr.size(), 0, 0, cv::INTER_NEAREST);
  facts.shadow = shade;
  facts.box = tightBox(bgr, cv::boundingRect(facts.mask), fit.model, scale, departure);
  facts.area = static_cast<double>(cv::countNonZero(facts.mask)) / (static_cast<double>(bgr.cols) * bgr.rows);
  facts.fill = std::max(static_cast<double>(facts.box.width) / bgr.cols, static_cast<double>(facts.box.height) / bgr.rows);
  (void)input;
  return facts;
}

}  // namespace photoline::listing
