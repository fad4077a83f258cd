// The skin mask of a BGR image, worked out in strips of rows: a pixel is skin
// when the RGB, CrCb and hue rules all hold. The hue rule reads the float HSV
// image stretched to 0..255 over its own extremes, so a first pass finds the
// extremes and a second stretches the hue of each group of rows with the
// factors the whole image gets, where some pixel passed the other two rules;
// no full-size copy is made.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "skin_blobs.h"

namespace photoline::skin_blobs {
namespace {

// Rows per strip: about this many pixels, in a multiple of 64 rows, so that
// every strip holds a multiple of 64 floats whatever the width and is
// stretched in the same vector blocks as the whole image.
constexpr int kStripPixels = 1 << 20;
constexpr int kRowGrain = 64;

int stripRows(int cols) { return std::max(kRowGrain, kStripPixels / std::max(cols, 1) / kRowGrain * kRowGrain); }

// Hue rule on the hue channel after the min-max stretch to 0..255.
bool isSkinHue(float h) { return (h > 8 && h < 25) || h > 230; }

// The CrCb rule for every byte pair, worked out once: the same double-precision
// test, looked up instead of repeated for each pixel.
struct CrCbTable {
  bool skin[256][256];
  CrCbTable() {
    for (int cr = 0; cr < 256; ++cr)
      for (int cb = 0; cb < 256; ++cb) skin[cr][cb] = isSkinCrCb(cr, cb);
  }
};

// Float HSV (H in degrees) of some rows, as the whole image would be. The
// float BGR goes to a buffer of its own: converted in place, cvtColor would
// first copy its input.
void floatHsv(const cv::Mat& rows, cv::Mat& floatBgr, cv::Mat& hsv) {
  rows.convertTo(floatBgr, CV_32FC3);
  cv::cvtColor(floatBgr, hsv, cv::COLOR_BGR2HSV);
}

// The scale and shift with which cv::normalize stretches [smin, smax] onto
// 0..255 in single precision. It rounds them to float in some versions and not
// in others: both are tried on values of that range, the hue thresholds among
// them, and a form is taken only when it gives normalize's every bit.
bool stretchFactors(double smin, double smax, double& scale, double& shift) {
  const double dscale = 255.0 * (smax - smin > DBL_EPSILON ? 1.0 / (smax - smin) : 0.0);
  const double candidates[2][2] = {
      {static_cast<float>(dscale), static_cast<float>(0.0) - static_cast<float>(smin * static_cast<float>(dscale))},
      {dscale, 0.0 - smin * dscale}};
  std::vector<float> values = {static_cast<float>(smin), static_cast<float>(smax)};
  for (double target : {8.0, 25.0, 230.0}) {
    if (dscale == 0) break;
    float h = static_cast<float>((target - candidates[1][1]) / dscale);
    for (int k = 0; k < 3; ++k) h = std::nextafter(h, -INFINITY);
    for (int k = 0; k < 7; ++k, h = std::nextafter(h, INFINITY)) values.push_back(h);
  }
  for (int k = 0; values.size() % 3 != 0 || values.size() < 96; ++k)
    values.push_back(static_cast<float>(smin + (smax - smin) * ((k * 37) % 101) / 100.0));
  for (float& v : values) v = std::min(std::max(v, static_cast<float>(smin)), static_cast<float>(smax));
  const cv::Mat probe(1, static_cast<int>(values.size() / 3), CV_32FC3, values.data());
  cv::Mat expected = probe.clone();
  cv::normalize(expected, expected, 0, 255, cv::NORM_MINMAX, CV_32FC3);
  for (const auto& c : candidates) {
    cv::Mat got = probe.clone();
    got.convertTo(got, CV_32FC3, c[0], c[1]);
    if (std::equal(got.begin<cv::Vec3f>(), got.end<cv::Vec3f>(), expected.begin<cv::Vec3f>(),
                   [](const cv::Vec3f& a, const cv::Vec3f& b) {
                     return std::memcmp(a.val, b.val, sizeof a.val) == 0;
                   })) {
      scale = c[0];
      shift = c[1];
      return true;
    }
  }
  return false;
}

// The first two rules alone: 255 where the RGB and CrCb rules hold, else 0.
// True when some pixel passes them.
bool markColourSkin(const cv::Mat& bgrRows, const cv::Mat& crcb, cv::Mat& maskRows) {
  static const CrCbTable crcbRule;
  bool any = false;
  for (int y = 0; y < bgrRows.rows; ++y) {
    const cv::Vec3b* bgr = bgrRows.ptr<cv::Vec3b>(y);
    const cv::Vec3b* ycc = crcb.ptr<cv::Vec3b>(y);
    uchar* out = maskRows.ptr<uchar>(y);
    for (int x = 0; x < bgrRows.cols; ++x) {
      const bool skin = isSkinRgb(bgr[x][2], bgr[x][1], bgr[x][0]) && crcbRule.skin[ycc[x][1]][ycc[x][2]];
      out[x] = skin ? 255 : 0;
      any |= skin;
    }
  }
  return any;
}

// The hue rule on the pixels the first two rules left marked.
void keepSkinHue(const cv::Mat& hsv, cv::Mat& maskRows) {
  for (int y = 0; y < maskRows.rows; ++y) {
    const cv::Vec3f* hue = hsv.ptr<cv::Vec3f>(y);
    uchar* out = maskRows.ptr<uchar>(y);
    for (int x = 0; x < maskRows.cols; ++x)
      if (out[x] != 0 && !isSkinHue(hue[x][0])) out[x] = 0;
  }
}

// The whole image at once: what an image the strips cannot take gets.
cv::Mat wholeSkinMask(const cv::Mat& image) {
  cv::Mat crcb;
  cv::cvtColor(image, crcb, cv::COLOR_BGR2YCrCb);
  cv::Mat floatBgr, hsv;
  floatHsv(image, floatBgr, hsv);
  floatBgr.release();
  cv::normalize(hsv, hsv, 0, 255, cv::NORM_MINMAX, CV_32FC3);
  cv::Mat mask(image.size(), CV_8UC1);
  markColourSkin(image, crcb, mask);
  keepSkinHue(hsv, mask);
  return mask;
}

}  // namespace

cv::Mat skinMask(const cv::Mat& image) {
  if (image.empty()) return wholeSkinMask(image);  // OpenCV's own error, as ever

  // The extremes of all three HSV channels over the whole image.
  const int strip = stripRows(image.cols);
  cv::Mat floatBgr, hsv, crcb;
  double smin = 0, smax = 0;
  for (int top = 0; top < image.rows; top += strip) {
    floatHsv(image.rowRange(top, std::min(top + strip, image.rows)), floatBgr, hsv);
    double lo = 0, hi = 0;
    cv::minMaxIdx(hsv, &lo, &hi);
    smin = top == 0 ? lo : std::min(smin, lo);
    smax = top == 0 ? hi : std::max(smax, hi);
  }
  double scale = 1, shift = 0;
  if (!stretchFactors(smin, smax, scale, shift)) return wholeSkinMask(image);

  // Groups of rows: the colour rules first; the float HSV only where some
  // pixel passed them. The last strip's HSV is still there from the first
  // pass. A group starts a multiple of 64 rows from the top, so its floats are
  // stretched in the vector blocks of the whole image too.
  floatBgr.release();
  const int lastTop = (image.rows - 1) / strip * strip;
  cv::Mat mask(image.size(), CV_8UC1), groupBgr, groupHsv, stretched;
  for (int top = 0; top < image.rows; top += kRowGrain) {
    const cv::Range rows(top, std::min(top + kRowGrain, image.rows));
    const cv::Mat bgr = image.rowRange(rows);
    cv::cvtColor(bgr, crcb, cv::COLOR_BGR2YCrCb);
    cv::Mat maskRows = mask.rowRange(rows);
    if (!markColourSkin(bgr, crcb, maskRows)) continue;
    if (top >= lastTop) {
      hsv.rowRange(top - lastTop, rows.end - lastTop).convertTo(stretched, CV_32FC3, scale, shift);
    } else {
      floatHsv(bgr, groupBgr, groupHsv);
      groupHsv.convertTo(stretched, CV_32FC3, scale, shift);
    }
    keepSkinHue(stretched, maskRows);
  }
  return mask;
}

}  // namespace photoline::skin_blobs
