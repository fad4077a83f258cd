/*
 * Segments a working copy of the photo into product, backdrop and shadow, refuses it when the
 * backdrop is not plain or the shares are implausible, and only then refines alpha at photo size.
 * A refusal returns early with a reason and found still false. The final shadow and the box are
 * both cut from the refined alpha, so they have to come after it.
 */
#include "StudioLift/StudioLift.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "studio_cutout.h"

namespace photoline::studio_cutout {

namespace {

constexpr int kWorkSide = 1024;     // the working copy's longer side
constexpr double kPlainQuality = 0.35;  // below: the backdrop is not plain enough to cut out from

// Each channel's median is taken alone, so the result need not be the colour of a real pixel. The
// walk stops where the running count reaches half: with 5 marked pixels, at the third smallest
// value. An empty mask gives 0 in each channel.
cv::Scalar medianColour(const cv::Mat& bgr, const cv::Mat& mask) {
  int hist[3][256] = {};
  int count = 0;
  for (int y = 0; y < bgr.rows; ++y) {
    const cv::Vec3b* p = bgr.ptr<cv::Vec3b>(y);
    const uchar* m = mask.ptr<uchar>(y);
    for (int x = 0; x < bgr.cols; ++x)
      if (m[x]) {
        for (int c = 0; c < 3; ++c) ++hist[c][p[x][c]];
        ++count;
      }
  }
  cv::Scalar out;
  for (int c = 0; c < 3; ++c) {
    int seen = 0, v = 0;
    while (v < 255 && (seen += hist[c][v]) * 2 < count) ++v;
    out[c] = v;
  }
  return out;
}

// Whether the product runs off an edge: a real part of it (not a speck of
// grain at the border) on the outermost row or column of a side, over more
// than a hundredth of it.
bool cutByEdges(const cv::Mat& product) {
  cv::Mat labels, stats, centres;
  const int n = cv::connectedComponentsWithStats(product, labels, stats, centres, 8, CV_32S);
  int largest = 0;
  for (int i = 1; i < n; ++i) largest = std::max(largest, stats.at<int>(i, cv::CC_STAT_AREA));
  std::vector<uchar> real(static_cast<std::size_t>(n), 0);
  // Label 0 is the background and stays 0. With a largest part of 20000 pixels, a part counts from
  // 200; below 5000 the floor of 50 decides.
  for (int i = 1; i < n; ++i) real[static_cast<std::size_t>(i)] = stats.at<int>(i, cv::CC_STAT_AREA) >= std::max(50, largest / 100) ? 255 : 0;
  cv::Mat parts(product.size(), CV_8U);
  for (int y = 0; y < parts.rows; ++y)
    for (int x = 0; x < parts.cols; ++x) parts.at<uchar>(y, x) = real[static_cast<std::size_t>(labels.at<int>(y, x))];
  const int w = parts.cols, h = parts.rows;
  const int sides[4] = {cv::countNonZero(parts.row(0)), cv::countNonZero(parts.row(h - 1)),
                        cv::countNonZero(parts.col(0)), cv::countNonZero(parts.col(w - 1))};
  const int lengths[4] = {w, w, h, h};
  // Integer division: a side of 1024 needs 10 marked pixels, a side under 300 needs 2.
  for (int i = 0; i < 4; ++i)
    if (sides[i] >= std::max(2, lengths[i] / 100)) return true;
  return false;
}

// On white, how much the kept shadow darkens: its lightness against the
// backdrop surface's.
cv::Mat shadeOf(const Segmentation& seg, const cv::Mat& lab, cv::Size full) {
  cv::Mat shade(lab.size(), CV_8U, cv::Scalar(0));
  for (int y = 0; y < lab.rows; ++y) {
    const cv::Vec3f* p = lab.ptr<cv::Vec3f>(y);
    const cv::Vec3f* m = seg.model.ptr<cv::Vec3f>(y);
    const uchar* s = seg.shadow.ptr<uchar>(y);
    uchar* o = shade.ptr<uchar>(y);
    // Lightness 72 on a surface of 90 gives 255 * 0.2 = 51. Pixels lighter than the surface
    // saturate to 0, and the floor of 1 keeps a black surface from dividing by zero.
    for (int x = 0; x < lab.cols; ++x)
      if (s[x]) o[x] = cv::saturate_cast<uchar>(255.0 * (1.0 - p[x][0] / std::max(1.0f, m[x][0])));
  }
  cv::GaussianBlur(shade, shade, cv::Size(0, 0), 1.0);
  if (shade.size() != full) cv::resize(shade, shade, full, 0, 0, cv::INTER_LINEAR);
  return shade;
}

}  // namespace

StudioCutout cutOutStudio(const cv::Mat& image, const StudioOptions& options) {
  StudioCutout out;
  try {
    const cv::Mat bgr = toBgr(image);
    if (bgr.empty()) {
      out.reason = "not an 8-bit picture";
      return out;
    }
    out.alpha = cv::Mat::zeros(bgr.size(), CV_8UC1);
    out.shadow = cv::Mat::zeros(bgr.size(), CV_8UC1);
    if (std::min(bgr.cols, bgr.rows) < 16) {
      out.reason = "the photo is too small";
      return out;
    }
    const WorkImage work = makeWorkImage(bgr, kWorkSide);
    const Segmentation seg = segment(work.lab);
    if (seg.model.empty()) {
      out.reason = "the photo is too small";
      return out;
    }
    // Noise of 4 halves the fit: a band share of 0.9 gives 0.45, which passes, but at noise 8 it
    // gives 0.18 and is refused.
    out.quality = seg.bandShare / (1.0 + (seg.noise / 4.0) * (seg.noise / 4.0));
    out.backdrop = medianColour(work.bgr, seg.backdrop);
    if (out.quality < kPlainQuality) {
      char why[96];
      std::snprintf(why, sizeof why, "the backdrop is not plain (fit %.2f)", out.quality);
      out.reason = why;
      return out;
    }
    const double total = static_cast<double>(seg.product.total());
    const double productShare = cv::countNonZero(seg.product) / total;
    // Shadow counts as backdrop here, so a wide shadow does not make the photo look filled by its
    // product.
    const double backdropShare = cv::countNonZero(seg.backdrop | seg.shadow) / total;
    if (productShare < 2e-4) {
      out.reason = "no product departs from the backdrop";
      return out;
    }
    if (backdropShare < 0.08) {
      out.reason = "no backdrop surrounds a product";
      return out;
    }
    out.touchesEdge = cutByEdges(seg.product);
    out.alpha = refineAlpha(bgr, work, seg);
    // Nearest-neighbour enlargement keeps the mask free of in-between values.
    if (seg.shadow.size() == bgr.size())
      out.shadow = seg.shadow.clone();
    else
      cv::resize(seg.shadow, out.shadow, bgr.size(), 0, 0, cv::INTER_NEAREST);
    // Where the two overlap the product wins, at the same cut of 128 that the box uses.
    out.shadow &= out.alpha < 128;
    // The shade comes from the uncut working shadow; composeOnWhite weights it by 255 - alpha, so
    // it vanishes under opaque product.
    if (options.keepShadow) out.shade = shadeOf(seg, work.lab, bgr.size());
    out.box = cv::boundingRect(out.alpha >= 128);
    out.found = out.box.area() > 0;
    if (!out.found) out.reason = "no product departs from the backdrop";
  } catch (const std::exception& e) {
    // Starting afresh drops half-filled results, so a failure leaves empty masks rather than
    // zeroed ones.
    out = StudioCutout();
    out.reason = e.what();
  }
  return out;
}

}  // namespace photoline::studio_cutout
