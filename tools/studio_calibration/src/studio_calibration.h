#pragma once
// Composed studio shots with known product masks, and the cut-outs' scores on them.
#include <opencv2/core.hpp>
#include <string>
#include <vector>

namespace photoline::studio_calibration {

struct Shot {
  cv::Mat photo;   // CV_8UC3
  cv::Mat truth;   // CV_8UC1: the product's alpha (255 product)
  std::string product;   // what was drawn
  std::string backdrop;  // on what
};

// One shot, fully decided by the seed. imagesDir holds the shared photos
// (plant.jpg with plant_matte.png, yellow_rose.png, skimage_logo.png); the
// products that need one of them are skipped when it is missing.
Shot composeShot(unsigned seed, const std::string& imagesDir);
// The same seed in the wider set: stronger vignettes and grain, paper sweeps,
// JPEG at quality 70-95 for 8 in 10, and hair, colanders with holes and white
// mugs on their backdrop's white among the products.
Shot composeShot(unsigned seed, const std::string& imagesDir, bool wide);

// Intersection over union of two masks (>= 128 counts).
double maskIoU(const cv::Mat& a, const cv::Mat& b);

// The classic cut-out's product mask: pixels of its first result with a
// channel at most 240; empty when no variant wrote a result.
cv::Mat classicMask(const cv::Mat& photo, const std::string& scratch);

}  // namespace photoline::studio_calibration
