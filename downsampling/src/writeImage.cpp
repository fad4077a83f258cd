// Write a result image to a wide output path.
#include <cstdio>
#include <cwchar>

#include "common/paths.h"
#include "common/replace_file.h"
#include "downsampling.h"

namespace downsampling {

bool writeImage(const cv::Mat& image, const wchar_t* outPath, const std::vector<int>& params) {
  if (outPath == nullptr) return false;
  // A buffer of the wide length plus one byte: a path that needs more is refused, never truncated.
  const auto path = photoline::narrowPath(outPath, std::wcslen(outPath) + 1);
  if (!path) return false;
  // Encoded whole, then renamed into place: a failed write leaves no file and no earlier file changed.
  std::string why;
  if (photoline::replaceImageFile(*path, image, params, &why)) return true;
  std::printf("Can not write the image: %s", why.c_str());
  return false;
}

}  // namespace downsampling
