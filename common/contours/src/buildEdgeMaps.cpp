/*
 * Derives two separate results from the working image: a mask of strong Laplacian responses and a
 * repaired Canny edge picture. The mask takes no part in the repair. Each repair step reads the
 * picture left by the one before it, so changing their order changes the edge map.
 */
#include <opencv2/imgproc.hpp>

#include "contours/edge_repair.h"

namespace photoline::contours {

cv::Mat buildStrongMask(const cv::Mat& workImage) {
  cv::Mat blurred, laplacian, magnitude;
  cv::blur(workImage, blurred, cv::Size(3, 3), cv::Point(-1, -1), cv::BORDER_DEFAULT);
  // Signed 16-bit output keeps negative responses, which 8 bits would clip to 0 before
  // convertScaleAbs takes their magnitude.
  cv::Laplacian(blurred, laplacian, CV_16S, 3, 1, 0, cv::BORDER_DEFAULT);
  cv::convertScaleAbs(laplacian, magnitude, 1, 0);
  std::vector<cv::Mat> channels;
  cv::split(magnitude, channels);
  cv::Mat strong = cv::Mat::zeros(workImage.size(), CV_8UC1);
  for (const cv::Mat& ch : channels) strong |= (ch >= kStrongEdgeThreshold);
  return strong;
}

EdgeMaps buildEdgeMaps(const cv::Mat& workImage, int borderMode) {
  EdgeMaps maps;
  maps.strongMask = buildStrongMask(workImage);

  cv::Mat blurred;
  cv::blur(workImage, blurred, cv::Size(3, 3), cv::Point(-1, -1), cv::BORDER_DEFAULT);
  cv::Mat edges;
  // L1 gradient; on three channels Canny takes the strongest channel per pixel.
  cv::Canny(blurred, edges, kCutoutCannyLow, kCutoutCannyHigh, 3, false);

  thinOnce(edges);
  if (borderMode == 1) edges = removeBorderChains(edges);
  edges = bridgeEndpoints(edges, kCutoutBridgeLimit);
  edges = extendEndpoints(edges, kCutoutExtensionReach);
  // The lines just drawn can thicken the edges where they meet them, so thin again before contours
  // are traced.
  thinOnce(edges);
  LengthFiltered filtered = filterContoursByLength(edges, kCutoutMinContourLength, kCutoutMaxShortLength);
  maps.edgeMap = pruneLooseFragments(filtered.kept, filtered.shortMap, filtered.labelPicture, kCutoutMinComponentPixels);
  return maps;
}

}  // namespace photoline::contours
