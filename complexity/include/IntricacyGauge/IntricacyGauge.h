#pragma once
// IntricacyGauge: rates how intricate a product's outline is.
#include <opencv2/core.hpp>

#include "photoline/export.h"

// Corner score of a product photograph (8-bit, B, G, R). The photo is reduced
// to at most 800 pixels on its longer side; the corners of the simplified
// object outline and of the background-coloured holes inside it count where
// they lie on a strong edge, 1 each, 2 for a sharp one (below 50 degrees).
//
//   returns 2, cornerScore = -1   the image has no pixel data, or one the gauge
//                                 cannot read (not 8-bit B, G, R or B, G, R, A)
//   returns 0, cornerScore kept   the background flood left no foreground
//   returns 0, cornerScore >= 1   the score was computed
//
// The caller's pixels are not changed. Diagnostic lines go to standard output;
// display windows open only when a display is present. No exception reaches the
// caller: an OpenCV error (or memory running out) gives 2, cornerScore -1.
PHOTOLINE_API int IntricacyGauge(cv::Mat image, int& cornerScore);
