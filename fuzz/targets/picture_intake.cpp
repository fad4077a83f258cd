// The line's image reader: FreeImage_ReadImage (record released again) and
// ReadImageToMat as the file downsampler calls it.
#include <exception>

#include <opencv2/core.hpp>

#include "fuzz.h"
#include "PictureIntake/PictureIntake.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return photoline::fuzz::withFile(data, size, [](photoline::fuzz::FuzzFile& file) {
    if (!file.secondRole) {
      ReleaseImageData(FreeImage_ReadImage(file.widePath.data(), 0));
      return;
    }
    cv::Mat image;
    try {
      ReadImageToMat(file.widePath.data(), image, -1);
    } catch (const std::exception&) {
      // An OpenCV refusal leaves the image empty; its callers catch it.
    }
  });
}
