#pragma once
// LightMeter: how over- and how under-exposed a photograph is, each 0 to 100.
#include <opencv2/core.hpp>

#include "photoline/export.h"

// 0 with both levels written, from the share of nearly white and nearly black
// pixels of the 8-bit grey or B, G, R image. 1, levels untouched, for an image
// without pixels, with another channel count, or with samples wider than 8 bits.
// The path is never read and may be null.
PHOTOLINE_API int exprosureLevel(cv::Mat image, wchar_t* path, int& overLevel, int& underLevel);
