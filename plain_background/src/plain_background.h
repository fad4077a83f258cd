#pragma once
// Internal stages of the plain-background check, and of its older score.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include <opencv2/core.hpp>

namespace photoline::plain_background {

using Contours = std::vector<std::vector<cv::Point>>;

// Sample sets: 8 points on the border, or 81 on a 9 x 9 grid. The size of the set
// selects the stage in measureSurround.
constexpr int kBorderPointCount = 8;
constexpr int kGridPointCount = 81;

// The photo as 8-bit three channels: one channel is expanded, four are flattened onto
// white. False for an empty image, another depth, or another channel count.
bool toThreeChannels(const cv::Mat& image, cv::Mat& bgr);

// Sample points of a w x h image: kBorderPointCount or kGridPointCount of them.
std::vector<cv::Point> makeSamplePoints(int w, int h, int count);

// One stage of the check on an 8-bit three-channel image: the stage score, with the
// background mask of the best colour group in surroundMask.
int measureSurround(const cv::Mat& image, const std::vector<cv::Point>& points, cv::Mat& surroundMask);

// Indices of the contours smaller than a "big" one that lie next to a big contour's outline.
std::vector<int> findAttachedContours(cv::Size size, const Contours& contours);
// The same with each contour's absolute area given (the contours drawn and
// examined may be a squeezed form of those the areas belong to).
std::vector<int> attachedContours(cv::Size size, const Contours& contours, const std::vector<double>& areas);

// Filled pixels of a fill mask that lie outside dense clusters of small holes;
// `region`, when given, holds every filled pixel.
int measureOpenArea(const cv::Mat& fillMask, const Contours& contours, cv::Rect region = {});

// A fill mask (frame set, one filled region within `region`) with the middle of
// the long empty stretches between the region and the frame left out: its
// contours are those of the full mask, each point moved by the lines left out
// before it, and the clutter window sees the same pixels around every point.
struct SqueezedMask {
  cv::Mat mask;
  std::vector<int> fullX, fullY;  // full-mask column and row of each squeezed one
  Contours toFull(const Contours& contours) const;
};
SqueezedMask squeezeFillMask(const cv::Mat& fillMask, cv::Rect region);

// Stages of the older plain-background score: the photo is labelled into
// regions of similar colour, similar regions are joined, and the largest family of
// regions of one colour decides the score.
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
