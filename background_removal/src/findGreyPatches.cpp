/*
 * Finds neutral-coloured patches around an object outline. The picture is brightened first, then
 * each pixel inside the frame turns black if it is grey enough and within the grown outline, and
 * white if not. The black areas are smoothed and traced, and contours of middling area are
 * returned.
 */
#include <algorithm>
#include <array>

#include <clipper.hpp>
#include <opencv2/imgproc.hpp>

#include "background_removal.h"

namespace photoline::background_removal {

namespace {

// Patches are searched this far around the object outline.
constexpr int kClipGrow = 100;
// The frame of this width keeps its brightened colours.
constexpr int kFrame = 5;
constexpr float kMinValue = 0.3f;
constexpr float kMaxValue = 0.95f;
constexpr float kMaxSaturation = 0.2f;
constexpr int kMinPatchArea = 400;

}  // namespace

cv::Mat brightenImage(const cv::Mat& picture) {
  // v * 1.1 + 30 = (11 v + 300) / 10, rounded exactly, ties to even.
  cv::Mat table(1, 256, CV_8U);
  for (int v = 0; v < 256; ++v) {
    // Integers keep the ties exact: v = 5 gives 355, so 35 remainder 5, and odd 35 goes up to 36;
    // v = 15 gives 465 and stays at 46.
    const int num = 11 * v + 300;
    int q = num / 10;
    const int rem = num % 10;
    if (rem > 5 || (rem == 5 && q % 2 == 1)) ++q;
    // Clamped before the cast, which would wrap: v = 205 reaches 256.
    table.at<uchar>(v) = static_cast<uchar>(std::min(q, 255));
  }
  cv::Mat out;
  cv::LUT(picture, table, out);
  return out;
}

ContourList findGreyPatches(const cv::Mat& picture, const Contour& polygon) {
  const cv::Mat a = brightenImage(picture);
  const int rows = a.rows, cols = a.cols;

  ContourList clip = contours::offsetContours({polygon}, kClipGrow);
  contours::sortContoursByArea(clip);
  ClipperLib::Path clipPath;
  // Without a grown outline this box stays empty and contains no point, so no pixel counts as
  // grey.
  cv::Rect clipBox;
  if (!clip.empty()) {
    for (const cv::Point& p : clip.front()) clipPath.emplace_back(p.x, p.y);
    clipBox = cv::boundingRect(clip.front());
  }

  cv::Mat m = a.clone();
  if (rows > 10) {
    for (int r = kFrame; r <= rows - kFrame - 1; ++r) {
      const cv::Vec3b* in = a.ptr<cv::Vec3b>(r);
      cv::Vec3b* out = m.ptr<cv::Vec3b>(r);
      for (int c = kFrame; c <= cols - kFrame - 1; ++c) {
        const float ch[3] = {in[c][0] / 255.0f, in[c][1] / 255.0f, in[c][2] / 255.0f};
        const float v = std::max({ch[0], ch[1], ch[2]});
        const float lo = std::min({ch[0], ch[1], ch[2]});
        // Saturation as in HSV: channels 200, 180, 170 give 30 / 200 = 0.15 and pass, while a
        // lowest channel of 150 gives 0.25 and fails. Equal channels skip the division.
        const float s = v == lo ? 0.0f : (v - lo) / v;
        bool grey = v > kMinValue && v < kMaxValue && s < kMaxSaturation;
        // Outside the clip outline's box nothing is inside (or on) the outline.
        grey = grey && clipBox.contains(cv::Point(c, r)) &&
               ClipperLib::PointInPolygon(ClipperLib::IntPoint(c, r), clipPath) != 0;
        out[c] = grey ? cv::Vec3b(0, 0, 0) : cv::Vec3b(255, 255, 255);
      }
    }
  }

  cv::Mat grey;
  cv::cvtColor(m, grey, cv::COLOR_RGB2GRAY);  // channel 0 weighted as red
  const cv::Mat element = cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(5, 5), cv::Point(2, 2));
  // Patches are black here, so the erosion grows them and the dilation shrinks them back, which
  // closes small light gaps inside a patch.
  cv::erode(grey, grey, element, cv::Point(-1, -1), 1, cv::BORDER_CONSTANT, cv::morphologyDefaultBorderValue());
  cv::dilate(grey, grey, element, cv::Point(-1, -1), 1, cv::BORDER_CONSTANT, cv::morphologyDefaultBorderValue());

  std::vector<cv::Vec4i> hierarchy;
  // Patches are dark holes in a lighter picture, so inner contours are needed as well as outer
  // ones.
  const ContourList found = contours::extractContours(grey, cv::RETR_TREE, cv::CHAIN_APPROX_SIMPLE, &hierarchy);
  ContourList patches;
  // The upper limit drops contours around much of the picture: at 800 x 600 an area must lie
  // strictly between 400 and 120000.
  const int maxArea = (rows * cols) / 4;  // integer division
  for (const Contour& c : found) {
    const int area = static_cast<int>(contours::contourAreaOf(c));
    if (area > kMinPatchArea && area < maxArea) patches.push_back(c);
  }
  return patches;
}

}  // namespace photoline::background_removal
