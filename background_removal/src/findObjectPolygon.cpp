#include <cstdlib>

#include <opencv2/imgproc.hpp>

#include "background_removal.h"

namespace photoline::background_removal {

namespace {

constexpr int kOpen = 0;
constexpr int kFlooded = 100;
// Border pixels within this (exclusive) of the corners' mean colour are background.
constexpr int kBackgroundColourTolerance = 50;
constexpr double kPolygonEpsilon = 2.0;

void flood(cv::Mat& f, cv::Point seed) {
  cv::floodFill(f, seed, cv::Scalar(kFlooded), nullptr, cv::Scalar(1), cv::Scalar(1), 4);
}

}  // namespace

std::optional<Contour> findObjectPolygon(const cv::Mat& edgeMap, const cv::Mat& workImage, int borderMode) {
  const int rows = edgeMap.rows, cols = edgeMap.cols;
  // Thicken the edges so that small gaps close.
  cv::Mat f;
  cv::dilate(edgeMap, f, cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(5, 5), cv::Point(2, 2)),
             cv::Point(-1, -1), 1, cv::BORDER_CONSTANT, cv::morphologyDefaultBorderValue());

  // Three corners always (the bottom-right one never).
  flood(f, cv::Point(1, 1));
  flood(f, cv::Point(1, rows - 1));
  flood(f, cv::Point(cols - 1, 1));

  if (borderMode != 1) {
    // The corner floods above have checked that these pixels exist.
    const cv::Vec3b c1 = workImage.at<cv::Vec3b>(1, 1);
    const cv::Vec3b c2 = workImage.at<cv::Vec3b>(1, cols - 1);
    const cv::Vec3b c3 = workImage.at<cv::Vec3b>(rows - 1, 1);
    int ref[3];
    for (int k = 0; k < 3; ++k) ref[k] = (c1[k] + c2[k] + c3[k]) / 3;  // integer division
    auto tryBorderPixel = [&](int r, int c) {
      if (f.at<uchar>(r, c) != kOpen) return;
      const cv::Vec3b w = workImage.at<cv::Vec3b>(r, c);
      for (int k = 0; k < 3; ++k)
        if (std::abs(ref[k] - w[k]) >= kBackgroundColourTolerance) return;
      flood(f, cv::Point(c, r));
    };
    // Left, right, top, bottom; the last pixel of each line is not tested.
    for (int r = 0; r <= rows - 2; ++r) tryBorderPixel(r, 0);
    for (int r = 0; r <= rows - 2; ++r) tryBorderPixel(r, cols - 1);
    for (int c = 0; c <= cols - 2; ++c) tryBorderPixel(0, c);
    for (int c = 0; c <= cols - 2; ++c) tryBorderPixel(rows - 1, c);
  }

  // Everything the floods did not reach is foreground.
  const cv::Mat foreground = f != kFlooded;
  ContourList outer = contours::extractContours(foreground, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_NONE);
  if (outer.empty()) return std::nullopt;
  contours::sortContoursByArea(outer);
  Contour polygon;
  cv::approxPolyDP(outer.back(), polygon, kPolygonEpsilon, false);
  return polygon;
}

}  // namespace photoline::background_removal
