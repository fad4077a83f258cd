#pragma once
// FrameSense: does a photograph carry a border, a large, convex, centred
// outline covering most of the picture but not all of it?
#include <opencv2/core.hpp>

#include "photoline/export.h"

// Always 0, with `found` set. The image is 8-bit with three (B, G, R) or four
// channels; OpenCV errors (an empty or one-channel image) reach the caller and
// leave `found` as it was.
PHOTOLINE_API int isBorder(cv::Mat image, bool& found);
