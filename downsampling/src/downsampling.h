#pragma once
// Internal pieces shared by the two downsampling libraries.
#include <vector>

#include <opencv2/core.hpp>

namespace downsampling {

// Returned when the resampler refuses or the output path cannot be used: nothing is written.
constexpr int kRefused = -2;

// Target size for a longer side of maxSide, in single precision and truncated:
// x = max(rows, cols) / maxSide, then (int)(rows / x) rows and (int)(cols / x)
// columns. A maxSide of 0 or less, or an empty source, gives 0 x 0.
cv::Size targetSize(int rows, int cols, int maxSide);

// The refusals every resampler makes, with their messages; true when the
// source can be resampled to target.
bool canResample(const cv::Mat& source, cv::Size target, double sx, double sy);

// Area resampling with fractional weights into a new image of the target size
// and the source's type. False (dst untouched) when refused.
bool areaResample(const cv::Mat& source, cv::Size target, cv::Mat& dst);

// Whole-block averaging (DownsizerLib). False (dst untouched) when refused.
bool blockAverage(const cv::Mat& source, cv::Size target, cv::Mat& dst);

// Resample with areaResample and write; false when refused (nothing written).
bool resampleAndWrite(const cv::Mat& image, const wchar_t* outPath, int maxSide);

// Narrow outPath into a buffer of wcslen(outPath) + 1 bytes and write image
// with imwrite (the result of imwrite is not examined). False, nothing written,
// when the path is null or does not fit.
bool writeImage(const cv::Mat& image, const wchar_t* outPath, const std::vector<int>& params = {});

}  // namespace downsampling
