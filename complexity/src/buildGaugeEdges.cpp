#include <opencv2/imgproc.hpp>

#include "contours/edge_repair.h"
#include "complexity.h"

namespace photoline::complexity {

namespace {

// Canny thresholds (aperture 3, L1 gradient) of the two edge maps.
constexpr double kCannyLow = 30;
constexpr double kCannyHigh70 = 70;
constexpr double kCannyHigh90 = 90;
// The gauge's own repair constants: endpoints closer than 6 are joined, ends
// are extended 15 pixels, contours up to 40 long and components of fewer than
// 40 pixels are dropped.
constexpr int kBridgeLimit = 6;
constexpr int kExtensionReach = 15;
constexpr int kMinContourLength = 40;
constexpr int kMinComponentPixels = 40;

}  // namespace

GaugeEdges buildGaugeEdges(const cv::Mat& workImage) {
  GaugeEdges out;
  cv::Mat copy = workImage.clone();
  cv::Canny(copy, out.e70, kCannyLow, kCannyHigh70, 3, false);
  cv::blur(copy, copy, cv::Size(3, 3), cv::Point(-1, -1), cv::BORDER_DEFAULT);
  cv::Mat e90;
  cv::Canny(copy, e90, kCannyLow, kCannyHigh90, 3, false);

  // No thinning and no border-chain removal here.
  e90 = contours::bridgeEndpoints(e90, kBridgeLimit);
  e90 = contours::extendEndpoints(e90, kExtensionReach);
  e90 = contours::keepLongContours(e90, kMinContourLength);
  // With an all-black label picture every endpoint has no foreign neighbour,
  // so every endpoint inside the margin is tested.
  const cv::Mat noLabels = cv::Mat::zeros(e90.size(), CV_8UC3);
  out.pruned = contours::pruneLooseFragments(e90, e90, noLabels, kMinComponentPixels);
  return out;
}

}  // namespace photoline::complexity
