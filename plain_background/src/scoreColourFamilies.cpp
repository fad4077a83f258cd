#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <opencv2/imgproc.hpp>

#include "plain_background.h"

namespace photoline::plain_background {
namespace {

// A colour is greyish when no two of its mean bytes differ by this much.
constexpr float kGreyishSpread = 8.0f;
// Greyish colours match another when their truncated bytes differ by less than this in all.
constexpr int kGreyMatch = 90;
// Other colours match when their hue distance is below this.
constexpr int kHueMatch = 20;
// A family must cover at least this fraction (1 / n) of the counted pixels.
constexpr std::int64_t kFamilyShareDivisor = 40;

struct RegionColour {
  bool greyish = false;
  int bytes[3] = {0, 0, 0};  // integer parts of the means
  int h = 0, s = 0, v = 0;   // of those bytes as B, G, R; H 0..179
};

// Two hues of 0 match whatever their saturation and value; the hue does not wrap around.
int hueDistance(const RegionColour& a, const RegionColour& b) {
  if (a.h == 0 && b.h == 0) return -1;
  return static_cast<int>(std::abs(a.s - b.s) * 0.5 + std::abs(a.h - b.h) + std::abs(a.v - b.v) * 0.5);
}

// Whether region j joins the family of region i: i's colour decides which rule applies.
bool joins(const RegionColour& i, const RegionColour& j) {
  if (i.greyish) {
    const int difference =
        std::abs(i.bytes[0] - j.bytes[0]) + std::abs(i.bytes[1] - j.bytes[1]) + std::abs(i.bytes[2] - j.bytes[2]);
    return difference < kGreyMatch;
  }
  return hueDistance(i, j) < kHueMatch;
}

std::vector<RegionColour> describe(const std::vector<LargeRegion>& large) {
  std::vector<RegionColour> colours(large.size());
  cv::Mat bgr(1, static_cast<int>(large.size()), CV_8UC3), hsv;
  for (std::size_t k = 0; k < large.size(); ++k) {
    const float* m = large[k].mean;
    RegionColour& c = colours[k];
    c.greyish = std::fabs(m[2] - m[1]) < kGreyishSpread && std::fabs(m[1] - m[0]) < kGreyishSpread &&
                std::fabs(m[2] - m[0]) < kGreyishSpread;
    cv::Vec3b& pixel = bgr.at<cv::Vec3b>(0, static_cast<int>(k));
    for (int ch = 0; ch < 3; ++ch) {
      c.bytes[ch] = static_cast<int>(m[ch]);
      pixel[ch] = static_cast<uchar>(c.bytes[ch]);
    }
  }
  cv::cvtColor(bgr, hsv, cv::COLOR_BGR2HSV);
  for (std::size_t k = 0; k < large.size(); ++k) {
    const cv::Vec3b& p = hsv.at<cv::Vec3b>(0, static_cast<int>(k));
    colours[k].h = p[0];
    colours[k].s = p[1];
    colours[k].v = p[2];
  }
  return colours;
}

}  // namespace

int scoreColourFamilies(const RegionStatistics& regions, std::int64_t paddedArea) {
  const std::vector<LargeRegion>& large = regions.large;
  if (large.empty()) return 0;
  const std::vector<RegionColour> colours = describe(large);

  // Each large region opens a family of itself and the large regions that match its
  // colour. Only the largest family sum decides the score, and leaving out repeated
  // families or those under the minimum share never changes which sum is largest,
  // so the families need not be kept.
  const std::int64_t minimum = regions.total / kFamilyShareDivisor;  // integer division
  std::int64_t largest = -1;
  for (std::size_t i = 0; i < large.size(); ++i) {
    std::int64_t sum = large[i].count;
    for (std::size_t j = 0; j < large.size(); ++j)
      if (j != i && joins(colours[i], colours[j])) sum += large[j].count;
    if (sum >= minimum) largest = std::max(largest, sum);
  }
  if (largest < 0) return 0;
  return static_cast<int>(static_cast<double>(largest) / static_cast<double>(paddedArea) * 100.0 + 0.5);
}

}  // namespace photoline::plain_background
