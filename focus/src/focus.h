#pragma once
// The stages of the focus grade: a reduced green channel, two edge responses,
// strong and weak edge masks, their large regions and corner counts, and the
// decision that turns them into a grade.
#include <cstdint>

#include <opencv2/core.hpp>

namespace photoline::focus {

// Pixel values of the two edge masks.
constexpr uchar kStrongValue = 255;
constexpr uchar kWeakValue = 60;

// Size of the working image: the longer side brought down to at most 1000 pixels.
cv::Size workingSize(cv::Size input);

// The working image's green channel (byte 1 of each pixel; a one-channel image is its own).
cv::Mat workingGreen(const cv::Mat& image);

// Laplacian magnitude, spread by a wide dilation, trimmed by a small erosion and smoothed.
cv::Mat edgeResponse(const cv::Mat& grey);

struct EdgeMasks {
  cv::Mat strong;  // kStrongValue where the edge is strong
  cv::Mat weak;    // kWeakValue where it is weak (and not strong)
  int strongCount = 0;
  int weakCount = 0;
};

// Strong and weak pixels of the inner area, from the response of the filtered
// channel (plain) and of its equalised copy (equalised).
EdgeMasks buildEdgeMasks(const cv::Mat& plain, const cv::Mat& equalised);

// Columns x1..x2 and rows y1..y2; inverted (x1 > x2) while nothing widened it.
struct RegionBox {
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

struct LargeRegions {
  RegionBox box;   // spans the points of the large contours
  cv::Mat filled;  // non-zero where a large contour's polygon covers the pixel
};

// Find the contours of a mask and fill the large ones into it with `value`.
LargeRegions fillLargeContours(cv::Mat& mask, uchar value);

struct CornerCounts {
  std::int32_t topLeft = 0, topRight = 0, bottomLeft = 0, bottomRight = 0;
};

// Non-zero pixels in the four corners of a box: the top-left corner counts
// `topLeftPixels`, the other three count `otherPixels`.
CornerCounts countCorners(const RegionBox& box, const cv::Mat& topLeftPixels, const cv::Mat& otherPixels);

struct FocusEvidence {
  int strongCount = 0;
  int weakCount = 0;
  RegionBox strongBox, weakBox;
  CornerCounts strongCorners, weakCorners;
};

// The grade 0, 1 or 2.
int gradeFocus(const FocusEvidence& evidence);

}  // namespace photoline::focus
