#pragma once
// Composed product shots drawn in code: a bag with stitching, a handle and a
// clasp on a plain background, as a catalogue studio would shoot it.
#include <opencv2/core.hpp>

namespace photoline::testkit {

struct ProductShot {
  int width = 2000;
  int height = 1600;
  double fill = 0.9;                                // the bag's width as a share of the frame's width
  cv::Scalar background{255, 255, 255};             // B, G, R
  bool framed = false;                              // a thin dark frame a little inside the picture's edges
};

cv::Mat drawProductShot(const ProductShot& shot);

}  // namespace photoline::testkit
