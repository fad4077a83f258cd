#pragma once
// Internal stages of the older plain-background score: the photo is labelled into
// regions of similar colour, similar regions are joined, and the largest family of
// regions of one colour decides the score.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include <opencv2/core.hpp>

namespace photoline::plain_background {

// Two pixels (three bytes each) are similar when no byte differs by more than tolerance.
inline bool similarPixels(const uchar* a, const uchar* b, int tolerance) {
  return std::abs(int(a[0]) - int(b[0])) <= tolerance && std::abs(int(a[1]) - int(b[1])) <= tolerance &&
         std::abs(int(a[2]) - int(b[2])) <= tolerance;
}

// Regions of at least this many pixels take part in the colour families; one of more
// than this many must exist for the photo to be scored at all.
constexpr int kLargeRegion = 2500;

// One-pass labelling of a padded three-channel image (a one-pixel black frame around
// the photo). labels becomes a CV_32SC1 map of the same size, frame 0; each pixel takes
// the label of its first similar neighbour among upper-left, upper, upper-right, left,
// or a new one. Returns the last label given.
int labelRegions(const cv::Mat& padded, int tolerance, cv::Mat& labels);

// For every label 0 ... lastLabel, the smallest label of its family: the labels joined
// by similar neighbouring pixels (upper-left, upper, left) that carry different labels.
std::vector<int> findLabelFamilies(const cv::Mat& padded, const cv::Mat& labels, int tolerance, int lastLabel);

struct LargeRegion {
  int label = 0;
  int count = 0;
  float mean[3] = {0, 0, 0};  // mean of bytes 0, 1, 2
};

struct RegionStatistics {
  std::int64_t total = 0;   // pixels counted, frame included
  bool anyAbove = false;    // some region has more than kLargeRegion pixels
  std::vector<LargeRegion> large;  // regions of at least kLargeRegion pixels, by label
};

// Replaces every label by its family's representative and measures the regions.
RegionStatistics measureRegions(const cv::Mat& padded, cv::Mat& labels, std::vector<int> representative);

// The share, in percent of paddedArea, of the largest family of regions of one colour;
// 0 when none covers a fortieth of the picture.
int scoreColourFamilies(const RegionStatistics& regions, std::int64_t paddedArea);

}  // namespace photoline::plain_background
