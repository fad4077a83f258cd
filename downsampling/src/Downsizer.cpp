// Downsample a matrix by area resampling and write it.
#include <cstdio>

#include "Downsizer/Downsizer.h"
#include "downsampling.h"

namespace {
constexpr int kWritten = 1;
constexpr int kUnsupportedMethod = -1;
}  // namespace

int Downsizer(cv::Mat image, wchar_t* outPath, int maxSide, zkResamplingType method) {
  // Checked before the image or path is looked at, so an unsupported method gives -1 even when the
  // size would be refused too.
  if (method != zkResamplingArea) {
    std::printf("Unsupported method !");
    return kUnsupportedMethod;
  }
  return downsampling::guarded(downsampling::kRefused, [&] {
    return downsampling::resampleAndWrite(image, outPath, maxSide) ? kWritten : downsampling::kRefused;
  });
}
