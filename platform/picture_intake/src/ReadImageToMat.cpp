// Decode an image file into an OpenCV matrix.
#include <opencv2/imgcodecs.hpp>

#include "common/paths.h"
#include "common/read_image.h"
#include "PictureIntake/PictureIntake.h"

namespace {
constexpr std::size_t kPathBytes = 4096;  // longest narrowed path, terminator included (Linux PATH_MAX)
constexpr int kRead = 0;
constexpr int kNotRead = 1;
}  // namespace

int ReadImageToMat(wchar_t* path, cv::Mat& image, int flags) {
  image.release();
  const auto narrow = photoline::narrowPath(path, kPathBytes);
  if (!narrow) return kNotRead;  // null, not valid Unicode, or too long: refused, never truncated
  image = photoline::imreadOrEmpty(*narrow, flags);  // a header OpenCV refuses is a file it cannot read
  return image.empty() ? kNotRead : kRead;
}
