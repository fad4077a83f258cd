// The plainBackground key: how much of a photo one plain background colour covers.
#include <string>

#include "FlatSurround/FlatSurround.h"
#include "common/paths.h"
#include "inspect.h"

namespace photoline::inspect {

// Scores the image with checkFlatSurround and hands its surround image to a caller that passes a
// mask pointer. The batch path, plainBackgroundOnPhoto, passes null and keeps the score alone.
Json plainBackgroundJson(const cv::Mat& image, const std::string& path, cv::Mat* mask) {
  std::wstring widePath = widenPath(path);
  cv::Mat surround;
  const int score = checkFlatSurround(image, widePath.data(), 0, surround);
  if (mask != nullptr) *mask = surround;
  return Json{{"score", score}};
}

namespace {

Json plainBackgroundOnPhoto(Photo& photo, const BatchOptions&) {
  return plainBackgroundJson(photo.unchanged(), photo.path(), nullptr);
}

// Declares the unchanged form because plainBackgroundOnPhoto asks for photo.unchanged().
BatchCheck plainBackgroundCheck() { return {"plainBackground", plainBackgroundOnPhoto, false, PhotoForm::kUnchanged}; }

}  // namespace

const CheckRegistration kPlainBackgroundCheck{20, plainBackgroundCheck};

}  // namespace photoline::inspect
