// Write a result image to a wide output path.
#include <cwchar>

#include <opencv2/imgcodecs.hpp>

#include "common/paths.h"
#include "downsampling.h"

namespace downsampling {

bool writeImage(const cv::Mat& image, const wchar_t* outPath, const std::vector<int>& params) {
  if (outPath == nullptr) return false;
  // A buffer of the wide length plus one byte: a path that needs more is refused, never truncated.
  const auto path = photoline::narrowPath(outPath, std::wcslen(outPath) + 1);
  if (!path) return false;
  cv::imwrite(*path, image, params);
  return true;
}

}  // namespace downsampling
