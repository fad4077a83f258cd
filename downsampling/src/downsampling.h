#pragma once
// Internal pieces shared by the two downsampling libraries.
#include <cstdio>
#include <exception>
#include <vector>

#include <opencv2/core.hpp>

namespace downsampling {

// Returned when the resampler refuses or the output cannot be written: nothing is written.
constexpr int kRefused = -2;

// Runs an export's body; an exception (out of memory, an OpenCV error) becomes
// failure, printed like the other refusals.
template <typename Body>
int guarded(int failure, Body body) {
  try {
    return body();
  } catch (const cv::Exception& e) {
    std::printf("Can not downsample: %s", e.err.c_str());
  } catch (const std::exception& e) {
    std::printf("Can not downsample: %s", e.what());
  }
  return failure;
}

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

// Narrow outPath into a buffer of wcslen(outPath) + 1 bytes and write image as
// imwrite would encode it, into a file beside the target renamed into place
// when complete. False, nothing written and no earlier file changed, when the
// path is null or does not fit, no encoder knows its extension, or the file
// cannot be written (a missing or read-only folder, a full disk; the reason is
// printed).
bool writeImage(const cv::Mat& image, const wchar_t* outPath, const std::vector<int>& params = {});

}  // namespace downsampling
