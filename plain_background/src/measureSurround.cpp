#include <cmath>
#include <cstdint>
#include <cstdlib>

#include <opencv2/imgproc.hpp>

#include "plain_background.h"

namespace photoline::plain_background {
namespace {

// Painted into the working copy by every fill, so that a later sample point inside
// an already filled region reads this colour and is passed over.
const cv::Vec3b kFillColour(0, 0, 255);  // B, G, R
const cv::Scalar kFillValue(0, 0, 255);
// Each channel may differ from the seed colour by this much, in both directions.
const cv::Scalar kFillTolerance(16, 16, 16);
constexpr int kFillFlags = 4 | (255 << 8) | cv::FLOODFILL_FIXED_RANGE;

// Regions of at most this many pixels count as they are; larger ones are examined for clutter.
constexpr int kExaminedArea = 2500;
// Border stage: more contours than this, or more unattached contours than that, is texture.
constexpr int kBorderMaxContours = 500;
constexpr int kBorderMaxUnattached = 50;
// Grid stage: more contours than this is texture, and so is an open area below the minimum.
constexpr int kGridMaxContours = 1000;
constexpr int kGridMinOpenArea = 2500;
// Sample colours group when every channel differs by less than this.
constexpr int kBorderGroupTolerance = 16;
constexpr int kGridGroupTolerance = 20;

// The centre 3 x 3 cells of the grid (rows and columns 3 to 5): the product sits there.
bool isLeftOut(int index, int count) {
  if (count != kGridPointCount) return false;
  const int row = index / 9, column = index % 9;
  return row >= 3 && row <= 5 && column >= 3 && column <= 5;
}

bool closeColours(const cv::Vec3b& a, const cv::Vec3b& b, int tolerance) {
  for (int c = 0; c < 3; ++c)
    if (std::abs(int(a[c]) - int(b[c])) >= tolerance) return false;
  return true;
}

// Area a filled region (within `region` of the fill mask) keeps after the
// clutter test of the stage. The work is done on the squeezed mask, which
// costs the region's box rather than the whole photo.
int examineRegion(const cv::Mat& fillMask, cv::Rect region, int area, bool borderStage) {
  const SqueezedMask squeezed = squeezeFillMask(fillMask, region);
  Contours contours;
  cv::findContours(squeezed.mask, contours, cv::RETR_TREE, cv::CHAIN_APPROX_SIMPLE);
  const int n = static_cast<int>(contours.size());
  if (borderStage) {
    if (n > kBorderMaxContours) return 0;
    std::vector<double> areas;
    for (const auto& contour : squeezed.toFull(contours)) areas.push_back(std::fabs(cv::contourArea(contour)));
    const int attached = static_cast<int>(attachedContours(squeezed.mask.size(), contours, areas).size());
    return n - attached > kBorderMaxUnattached ? 0 : area;
  }
  if (n > kGridMaxContours) return 0;
  const int open = measureOpenArea(fillMask, squeezed.toFull(contours), region);
  return open < kGridMinOpenArea ? 0 : open;
}

// floodFill sets the one-pixel frame of its mask to 1; callers get a mask whose frame is 0.
void clearFrame(cv::Mat& mask) {
  mask.row(0).setTo(0);
  mask.row(mask.rows - 1).setTo(0);
  mask.col(0).setTo(0);
  mask.col(mask.cols - 1).setTo(0);
}

}  // namespace

int measureSurround(const cv::Mat& image, const std::vector<cv::Point>& points, cv::Mat& surroundMask) {
  const int count = static_cast<int>(points.size());
  const bool borderStage = count == kBorderPointCount;
  cv::Mat work = image.clone();
  cv::Mat fillMask = cv::Mat::zeros(image.rows + 2, image.cols + 2, CV_8UC1);
  // The area goes through single precision, as the percentage below does; 64-bit first
  // so that no size overflows.
  const float imageArea = static_cast<float>(static_cast<std::int64_t>(image.rows) * image.cols);

  std::vector<cv::Vec3b> colour(count, cv::Vec3b(0, 0, 0));
  std::vector<int> area(count, 0);
  for (int i = 0; i < count; ++i) {
    if (isLeftOut(i, count)) continue;
    colour[i] = work.at<cv::Vec3b>(points[i]);
    if (colour[i] == kFillColour) continue;  // inside an earlier fill (or that colour in the photo)
    // The fill mask is clear inside its frame here: each fill clears its own box below.
    cv::Rect filled;
    area[i] = cv::floodFill(work, fillMask, points[i], kFillValue, &filled, kFillTolerance, kFillTolerance,
                            kFillFlags);
    const cv::Rect inMask = filled + cv::Point(1, 1);
    if (area[i] > kExaminedArea) area[i] = examineRegion(fillMask, inMask, area[i], borderStage);
    fillMask(inMask).setTo(0);
  }

  // Group every point with the points of a close colour; the best group covers the most.
  const int tolerance = borderStage ? kBorderGroupTolerance : kGridGroupTolerance;
  std::vector<std::vector<int>> group(count);
  int best = 0;
  float bestPercentage = 0.0f;
  for (int i = 0; i < count; ++i) {
    if (isLeftOut(i, count)) continue;
    group[i].push_back(i);
    float sum = static_cast<float>(area[i]);
    for (int j = 0; j < count; ++j) {
      if (j == i || isLeftOut(j, count)) continue;
      if (closeColours(colour[i], colour[j], tolerance)) {
        group[i].push_back(j);
        sum += static_cast<float>(area[j]);
      }
    }
    const float percentage = sum / imageArea * 100.0f;
    if (percentage > bestPercentage) {
      best = i;
      bestPercentage = percentage;
    }
  }

  // The background mask: the union of the best group's fills of the untouched image
  // (the mask is clear inside its frame).
  cv::Mat source = image;  // mask-only fills leave the pixels alone
  for (int member : group[best])
    cv::floodFill(source, fillMask, points[member], kFillValue, nullptr, kFillTolerance, kFillTolerance,
                  kFillFlags | cv::FLOODFILL_MASK_ONLY);
  clearFrame(fillMask);
  surroundMask = fillMask;
  return static_cast<int>(static_cast<double>(bestPercentage) + 0.5);
}

}  // namespace photoline::plain_background
