#pragma once
// StudioLift: cuts a product out of a plain studio backdrop of any colour
// (white, near white, grey, black, coloured paper; with a vignette, a sweep
// or a gradient; with or without a soft contact shadow), in process.
#include <opencv2/core.hpp>
#include <string>

#include "photoline/export.h"

namespace photoline::studio_cutout {

struct StudioOptions {
  bool keepShadow = false;  // keep the contact shadow, as a soft grey on white, in the composed picture
};

struct StudioCutout {
  bool found = false;        // a product departs from the backdrop
  bool touchesEdge = false;  // the product is cut by the photo's edges (a crop of a bigger scene)
  cv::Mat alpha;             // CV_8UC1, photo size: 255 product, 0 backdrop, soft edges between
  cv::Mat shadow;            // CV_8UC1, photo size: the contact shadow found (255), kept or not
  cv::Rect box;              // the product's box in photo pixels (empty when none was found)
  cv::Scalar backdrop;       // the backdrop's median colour (B, G, R)
  double quality = 0;        // 0..1: how well the backdrop model fits the backdrop (plain backdrop high)
  std::string reason;        // why no product was found, or empty
  // On white, how much the kept contact shadow darkens each pixel (0 none,
  // 255 black); empty unless the shadow is kept.
  cv::Mat shade;
};

// Cuts the product out of an 8-bit BGR photo (one- and four-channel photos
// are taken as grey and as BGR with their alpha ignored). Never throws: an
// empty or unsupported picture gives found = false with a reason.
PHOTOLINE_API StudioCutout cutOutStudio(const cv::Mat& bgr, const StudioOptions& options = {});

// The cut-out composed on white: the photo's pixels where alpha is 255,
// white where it is 0, blended between, with the kept shadow's shade laid on
// the white. CV_8UC3, photo size. White all over when nothing was found.
PHOTOLINE_API cv::Mat composeOnWhite(const cv::Mat& bgr, const StudioCutout& cutout);

}  // namespace photoline::studio_cutout
