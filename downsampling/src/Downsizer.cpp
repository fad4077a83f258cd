// Downsample a matrix by area resampling and write it.
#include <cstdio>

#include "Downsizer/Downsizer.h"
#include "downsampling.h"

namespace {
constexpr int kWritten = 1;
constexpr int kUnsupportedMethod = -1;
}  // namespace

int Downsizer(cv::Mat image, wchar_t* outPath, int maxSide, zkResamplingType method) {
  if (method != zkResamplingArea) {
    std::printf("Unsupported method !");
    return kUnsupportedMethod;
  }
  return photoline::downsampling::guarded(photoline::downsampling::kRefused, [&] {
    return photoline::downsampling::resampleAndWrite(image, outPath, maxSide) ? kWritten
                                                                              : photoline::downsampling::kRefused;
  });
}
