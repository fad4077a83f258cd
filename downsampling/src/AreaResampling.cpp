// Downsample a matrix by whole-block averaging and write it (JPEG quality 85).
#include <opencv2/imgcodecs.hpp>

#include "DownsizerLib/DownsizerLib.h"
#include "downsampling.h"

namespace {
constexpr int kWritten = 1;
constexpr int kJpegQuality = 85;
}  // namespace

extern "C" int AreaResampling(cv::Mat image, wchar_t* outPath, int maxSide) {
  return photoline::downsampling::guarded(photoline::downsampling::kRefused, [&] {
    cv::Mat target;
    if (!photoline::downsampling::blockAverage(
            image, photoline::downsampling::targetSize(image.rows, image.cols, maxSide), target))
      return photoline::downsampling::kRefused;
    return photoline::downsampling::writeImage(target, outPath, {cv::IMWRITE_JPEG_QUALITY, kJpegQuality})
               ? kWritten
               : photoline::downsampling::kRefused;
  });
}
