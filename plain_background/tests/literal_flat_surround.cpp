// The plain-background stage as first written: every sample point clears,
// floods, copies and traces the full-size fill mask. The check must give the
// same scores and masks while it works within each filled region's box.
#include "literal_flat_surround.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include <opencv2/imgproc.hpp>

namespace photoline::plain_background {

namespace {

// Contours of at least this area are the product's or the background's own outlines.
constexpr double kBigContourArea = 3600.0;
// A small contour is attached when one of its points has a big outline within the
// 20 x 20 window from 10 pixels before to 9 after it, in x and in y.
constexpr int kWindowBefore = 10;
constexpr int kWindowAfter = 9;

bool nearOutline(const cv::Mat& canvas, const cv::Point& p) {
  const int top = std::max(p.y - kWindowBefore, 0);
  const int bottom = std::min(p.y + kWindowAfter, canvas.rows - 1);
  const int left = std::max(p.x - kWindowBefore, 0);
  const int right = std::min(p.x + kWindowAfter, canvas.cols - 1);
  for (int y = top; y <= bottom; ++y) {
    const cv::Vec3b* row = canvas.ptr<cv::Vec3b>(y);
    for (int x = left; x <= right; ++x)
      if (row[x][2] == 255) return true;
  }
  return false;
}

}  // namespace

std::vector<int> literalFindAttachedContours(cv::Size size, const Contours& contours) {
  cv::Mat canvas = cv::Mat::zeros(size, CV_8UC3);
  std::vector<bool> big(contours.size(), false);
  for (std::size_t i = 0; i < contours.size(); ++i) {
    if (std::fabs(cv::contourArea(contours[i])) < kBigContourArea) continue;
    cv::drawContours(canvas, contours, static_cast<int>(i), cv::Scalar(0, 0, 255), 1, cv::LINE_8);
    big[i] = true;
  }
  std::vector<int> attached;
  for (std::size_t i = 0; i < contours.size(); ++i) {
    if (big[i]) continue;
    for (const cv::Point& p : contours[i]) {
      if (nearOutline(canvas, p)) {
        attached.push_back(static_cast<int>(i));
        break;
      }
    }
  }
  return attached;
}


namespace {

// Holes below this area are specks of clutter.
constexpr double kSmallHoleArea = 200.0;
// Speck centres at most this far apart in x and in y are bridged into one mesh.
constexpr int kMaxBridge = 20;
// What the flood from the bridge image's border paints: the open part.
constexpr int kOpen = 128;

bool shortSide(const cv::Point& a, const cv::Point& b) {
  return std::abs(a.x - b.x) <= kMaxBridge && std::abs(a.y - b.y) <= kMaxBridge;
}

}  // namespace

int literalMeasureOpenArea(const cv::Mat& fillMask, const Contours& contours) {
  // Triangulate the centres of the small holes and draw the short triangles.
  cv::Mat bridge = cv::Mat::zeros(fillMask.rows, fillMask.cols, CV_8UC1);
  cv::Subdiv2D subdivision(cv::Rect(0, 0, fillMask.cols, fillMask.rows));
  for (const auto& contour : contours) {
    if (std::fabs(cv::contourArea(contour)) >= kSmallHoleArea) continue;
    const cv::Rect box = cv::boundingRect(contour);
    subdivision.insert(cv::Point2f(static_cast<float>(box.x + box.width / 2),
                                   static_cast<float>(box.y + box.height / 2)));
  }
  std::vector<cv::Vec6f> triangles;
  subdivision.getTriangleList(triangles);
  for (const cv::Vec6f& t : triangles) {
    const cv::Point a(cvRound(t[0]), cvRound(t[1]));
    const cv::Point b(cvRound(t[2]), cvRound(t[3]));
    const cv::Point c(cvRound(t[4]), cvRound(t[5]));
    if (!shortSide(a, b) || !shortSide(b, c) || !shortSide(c, a)) continue;
    cv::line(bridge, a, b, cv::Scalar(255), 1, cv::LINE_8);
    cv::line(bridge, b, c, cv::Scalar(255), 1, cv::LINE_8);
    cv::line(bridge, c, a, cv::Scalar(255), 1, cv::LINE_8);
  }

  // Flood the open part from the border, row by row; meshes and what they enclose stay out.
  const int lastRow = bridge.rows - 1, lastColumn = bridge.cols - 1;
  auto floodFrom = [&](int x, int y) {
    if (bridge.at<uchar>(y, x) == 0)
      cv::floodFill(bridge, cv::Point(x, y), cv::Scalar(kOpen), nullptr, cv::Scalar(0), cv::Scalar(0), 4);
  };
  for (int y = 0; y <= lastRow; ++y) {
    if (y == 0 || y == lastRow) {
      for (int x = 0; x <= lastColumn; ++x) floodFrom(x, y);
    } else {
      floodFrom(0, y);
      floodFrom(lastColumn, y);
    }
  }

  // Filled pixels in the open part.
  int open = 0;
  for (int y = 0; y <= lastRow; ++y) {
    const uchar* m = fillMask.ptr<uchar>(y);
    const uchar* b = bridge.ptr<uchar>(y);
    for (int x = 0; x <= lastColumn; ++x)
      if (b[x] == kOpen && m[x] == 255) ++open;
  }
  return open;
}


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

// Area a filled region keeps after the clutter test of the stage.
int examineRegion(const cv::Mat& fillMask, int area, bool borderStage) {
  Contours contours;
  cv::findContours(fillMask.clone(), contours, cv::RETR_TREE, cv::CHAIN_APPROX_SIMPLE);
  const int n = static_cast<int>(contours.size());
  if (borderStage) {
    if (n > kBorderMaxContours) return 0;
    const int attached = static_cast<int>(literalFindAttachedContours(fillMask.size(), contours).size());
    return n - attached > kBorderMaxUnattached ? 0 : area;
  }
  if (n > kGridMaxContours) return 0;
  const int open = literalMeasureOpenArea(fillMask, contours);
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

int literalMeasureSurround(const cv::Mat& image, const std::vector<cv::Point>& points, cv::Mat& surroundMask) {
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
    fillMask.setTo(0);
    area[i] = cv::floodFill(work, fillMask, points[i], kFillValue, nullptr, kFillTolerance, kFillTolerance,
                            kFillFlags);
    if (area[i] <= kExaminedArea) continue;
    area[i] = examineRegion(fillMask, area[i], borderStage);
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

  // The background mask: the union of the best group's fills of the untouched image.
  fillMask.setTo(0);
  cv::Mat source = image;  // mask-only fills leave the pixels alone
  for (int member : group[best])
    cv::floodFill(source, fillMask, points[member], kFillValue, nullptr, kFillTolerance, kFillTolerance,
                  kFillFlags | cv::FLOODFILL_MASK_ONLY);
  clearFrame(fillMask);
  surroundMask = fillMask;
  return static_cast<int>(static_cast<double>(bestPercentage) + 0.5);
}


int literalCheckFlatSurround(const cv::Mat& image, cv::Mat& surroundMask) {
  const int border = literalMeasureSurround(image, makeSamplePoints(image.cols, image.rows, kBorderPointCount),
                                            surroundMask);
  if (border >= 10) return std::max(border, 50);
  const int grid = literalMeasureSurround(image, makeSamplePoints(image.cols, image.rows, kGridPointCount),
                                          surroundMask);
  if (grid >= 40 && grid < 50) return 50;
  return grid;
}

}  // namespace photoline::plain_background
