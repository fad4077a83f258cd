// The area-resampling route: resample to the target size, then write.
#include "downsampling.h"

namespace photoline::downsampling {

bool resampleAndWrite(const cv::Mat& image, const wchar_t* outPath, int maxSide) {
  cv::Mat target;
  // A refused resample leaves nothing to write.
  if (!areaResample(image, targetSize(image.rows, image.cols, maxSide), target)) return false;
  return writeImage(target, outPath);
}

}  // namespace photoline::downsampling
