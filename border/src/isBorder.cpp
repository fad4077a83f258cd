/*
 * Turns the photo into thickened edges, traces their contours and simplifies each to a few
 * vertices, then lets isBorderOutline judge the shape. The first outline that passes settles the
 * answer.
 */
#include "FrameSense/FrameSense.h"

#include <vector>

#include <opencv2/imgproc.hpp>

#include "border.h"

namespace {

constexpr double kCannyLow = 20;
constexpr double kCannyHigh = 60;
constexpr int kCannyAperture = 3;
constexpr int kBlurSide = 3;
// The edges are thickened with a cross so that broken frame lines join up.
constexpr int kDilateSide = 7;
// Outline simplification: a share of the contour's perimeter.
constexpr double kApproxShare = 0.02;

}  // namespace

int isBorder(cv::Mat image, bool& found) {
  using namespace photoline::border;
  cv::Mat grey;
  // The grey picture is a new buffer; the by-value Mat still shares its pixels with the caller,
  // and they stay untouched.
  cv::cvtColor(image, grey, cv::COLOR_BGR2GRAY);
  cv::equalizeHist(grey, grey);
  cv::Mat smooth;
  cv::blur(grey, smooth, cv::Size(kBlurSide, kBlurSide), cv::Point(-1, -1), cv::BORDER_DEFAULT);
  cv::Mat edges;
  cv::Canny(smooth, edges, kCannyLow, kCannyHigh, kCannyAperture, false);
  const cv::Mat cross = cv::getStructuringElement(cv::MORPH_CROSS, cv::Size(kDilateSide, kDilateSide));
  // The 7-wide cross reaches 3 pixels each way, so a gap of up to 6 pixels in a straight line
  // closes.
  cv::dilate(edges, edges, cross, cv::Point(-1, -1), 1, cv::BORDER_CONSTANT, cv::morphologyDefaultBorderValue());

  std::vector<std::vector<cv::Point>> contours;
  cv::findContours(edges, contours, cv::RETR_LIST, cv::CHAIN_APPROX_SIMPLE);
  bool any = false;
  for (const auto& contour : contours) {
    std::vector<cv::Point> outline;
    // A 1000 x 750 frame has a perimeter of 3500, so the simplified outline may stray up to 70
    // pixels from it.
    cv::approxPolyDP(contour, outline, cv::arcLength(contour, true) * kApproxShare, true);
    if (isBorderOutline(outline, image.size())) {
      any = true;
      break;
    }
  }
  found = any;
  return 0;
}
