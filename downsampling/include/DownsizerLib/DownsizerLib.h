#pragma once
// Shrink an image so that its longer side becomes a requested length, by
// averaging whole blocks of pixels, and write it (JPEG quality 85 for a JPEG path).
#include <opencv2/core.hpp>

#include "photoline/export.h"

extern "C" {

// 1 when written; -2 when refused (zero target size, a target larger than the
// source, maxSide of 0 or less, samples wider than 8 bits, or a path that
// cannot be narrowed): nothing is written.
PHOTOLINE_API int AreaResampling(cv::Mat image, wchar_t* outPath, int maxSide);

}  // extern "C"
