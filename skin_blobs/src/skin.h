#pragma once
// Internal pieces of the skin-blob search.
#include <algorithm>
#include <cstdlib>

#include <opencv2/core.hpp>

#include "DermaPatch/CBlobResult.h"

namespace dermapatch {

// Skin by the RGB rule (integer bytes): daylight skin, or bright skin under flash.
inline bool isSkinRgb(int r, int g, int b) {
  const bool daylight = r > 95 && g > 40 && b > 20 && std::max({r, g, b}) - std::min({r, g, b}) > 15 &&
                        std::abs(r - g) > 15 && r > g && r > b;
  const bool flash = r > 220 && g > 210 && b > 170 && std::abs(r - g) <= 15 && r > b && g > b;
  return daylight || flash;
}

// Skin by the CrCb rule (Cr and Cb bytes of a YCrCb image, as numbers): five
// half-planes bounding the skin cluster.
inline bool isSkinCrCb(double cr, double cb) {
  return cr <= 1.5862 * cb + 20 && cr >= 0.3448 * cb + 76.2069 && cr >= 234.5652 - 4.5652 * cb &&
         cr <= 301.75 - 1.15 * cb && cr <= 432.85 - 2.2857 * cb;
}

// 255 where a pixel of the 8-bit BGR image is skin by the RGB, CrCb and hue
// rules, 0 elsewhere.
cv::Mat skinMask(const cv::Mat& image);

// Filter blobs in place to area >= kMinSkinArea, then return copies of those
// whose bounding box is wider and higher than kMinSkinSide pixels.
CBlobResult selectSkinBlobs(CBlobResult& blobs);

}  // namespace dermapatch
