#pragma once
// Internal stages of the plain-background check.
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

}  // namespace photoline::plain_background
