// Downsample a matrix by whole-block averaging and write it (JPEG quality 85).
#include <opencv2/imgcodecs.hpp>

#include "DownsizerLib/DownsizerLib.h"
#include "downsampling.h"

namespace {
constexpr int kWritten = 1;
constexpr int kJpegQuality = 85;
}  // namespace

extern "C" int AreaResampling(cv::Mat image, wchar_t* outPath, int maxSide) {
  // An OpenCV error or a failed allocation ends here as kRefused, so neither crosses the extern
  // "C" boundary to the caller.
  return downsampling::guarded(downsampling::kRefused, [&] {
    cv::Mat target;
    if (!downsampling::blockAverage(image, downsampling::targetSize(image.rows, image.cols, maxSide), target))
      return downsampling::kRefused;
    // The quality setting is passed whatever the extension; only a JPEG encoder acts on it.
    return downsampling::writeImage(target, outPath, {cv::IMWRITE_JPEG_QUALITY, kJpegQuality}) ? kWritten
                                                                                                : downsampling::kRefused;
  });
}
