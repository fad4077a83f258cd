// Downsample an image file: read it through the line's image reader, then
// resize 16-bit four-channel images bilinearly and area-resample the others.
#include <cstdio>
#include <exception>

#include <opencv2/imgproc.hpp>

#include "Downsizer/Downsizer.h"
#include "downsampling.h"
#include "PictureIntake/PictureIntake.h"

namespace {

constexpr int kWritten = 0;
constexpr int kUnsupportedMethod = 1;
constexpr int kUnreadable = 5;

int resizeAndWrite(const cv::Mat& image, const wchar_t* outPath, int maxSide, zkResamplingType method) {
  if (image.type() == CV_16UC4) {
    // Whatever the method, and no downsampling-only check: the result may be larger.
    const cv::Size target = photoline::downsampling::targetSize(image.rows, image.cols, maxSide);
    if (target.width < 1 || target.height < 1) {
      std::printf("Can not resize to 0 width or height");
      return photoline::downsampling::kRefused;
    }
    cv::Mat resized;
    cv::resize(image, resized, target, 0, 0, cv::INTER_LINEAR);
    return photoline::downsampling::writeImage(resized, outPath) ? kWritten : photoline::downsampling::kRefused;
  }
  if (method == zkResamplingArea)
    return photoline::downsampling::resampleAndWrite(image, outPath, maxSide) ? kWritten
                                                                              : photoline::downsampling::kRefused;
  std::printf("Unsupported method !");
  return kUnsupportedMethod;
}

}  // namespace

int Downsizer_FreeImage(wchar_t* inPath, wchar_t* outPath, int maxSide, zkResamplingType method) {
  cv::Mat image;
  // Only the image counts: decoded, or left empty. A reader that throws (a
  // header out of range, no memory for the pixels) has read nothing.
  try {
    ReadImageToMat(inPath, image, -1);
  } catch (const std::exception&) {
    image.release();
  }
  if (image.data == nullptr || image.total() == 0) {
    std::printf("Error when read image!");
    return kUnreadable;
  }
  return photoline::downsampling::guarded(photoline::downsampling::kRefused,
                                          [&] { return resizeAndWrite(image, outPath, maxSide, method); });
}
