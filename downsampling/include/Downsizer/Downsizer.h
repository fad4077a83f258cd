#pragma once
// Shrink an image so that its longer side becomes a requested length, by area
// resampling with fractional pixel weights, and write it to a file.
#include <opencv2/core.hpp>

#include "photoline/export.h"

// Resampling methods; only area resampling is supported.
enum zkResamplingType : int {
  zkResamplingArea = 1,
};

// Resample `image` (8-bit samples) to at most maxSide on its longer side and
// write it to outPath (format from the extension). 1 when written; -1 for an
// unsupported method; -2 when refused (zero target size, a target larger than
// the source, maxSide of 0 or less, samples wider than 8 bits, or a path that
// cannot be narrowed): nothing is written.
PHOTOLINE_API int Downsizer(cv::Mat image, wchar_t* outPath, int maxSide, zkResamplingType method);

// The same for an image file. 0 when written; 5 when the file cannot be read;
// 1 for an unsupported method; -2 when refused (nothing written). A 16-bit
// four-channel image is resized bilinearly to the target size whatever the
// method, even when that is larger than the source.
PHOTOLINE_API int Downsizer_FreeImage(wchar_t* inPath, wchar_t* outPath, int maxSide, zkResamplingType method);
