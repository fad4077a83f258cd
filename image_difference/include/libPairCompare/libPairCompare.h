#pragma once
// Difference picture of two versions of an image: pixels that differ by more
// than a threshold show their average tinted towards magenta, the others show
// the second image, and where only one image has pixels it is compared with
// magenta.
#include <opencv2/core.hpp>

#include "photoline/export.h"

// Flatten an 8-bit four-channel image onto three channels (alpha 0 gives white,
// other alphas scale the colour by alpha / 255). False, dst untouched, for an
// empty image or any other type.
PHOTOLINE_API bool convert4channels(cv::Mat src, cv::Mat& dst);

// Bring an image to three channels in place (grey is copied into B, G, R;
// four channels are flattened). False for an empty image, two channels, or a
// four-channel image that cannot be flattened.
PHOTOLINE_API bool make3channels(cv::Mat& image);

// The difference picture of two 8-bit BGR images, as large as the larger of
// each dimension. False, result untouched, when either image is empty or not
// 8-bit three-channel.
PHOTOLINE_API bool diffImages(cv::Mat first, cv::Mat second, cv::Mat& result, int threshold);

// Both images brought to three channels, then compared: 0 when the difference
// picture was made, 1 otherwise. The caller's images are not changed.
PHOTOLINE_API int findDifferences(cv::Mat first, cv::Mat second, cv::Mat& result, int threshold);
