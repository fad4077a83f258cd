// photoline focus: the focus grade of a photo.
#ifdef PHOTOLINE_HAS_SharpnessProbe
#include <opencv2/imgcodecs.hpp>

#include "SharpnessProbe/SharpnessProbe.h"
#include "cli.h"
#include "commands.h"

namespace photoline::cli {
namespace {

Json focusJson(const cv::Mat& image) { return Json::object().set("grade", SharpnessProbeNew(image)); }

int runFocus(const Args& args) {
  emit(focusJson(readImage(args.positional[0], cv::IMREAD_COLOR)));
  return kExitOk;
}

Json focusOnPhoto(Photo& photo, const BatchOptions&) { return focusJson(photo.color()); }

}  // namespace

Command focusCommand() {
  return {"focus", "PHOTO", "focus grade: 0 no sharp detail, 1 partly sharp, 2 sharp", {}, 1, 1, runFocus};
}

BatchCheck focusCheck() { return {"focus", focusOnPhoto}; }

}  // namespace photoline::cli
#endif
