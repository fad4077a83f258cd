// photoline border: does a photo carry a large, centred border outline?
#ifdef PHOTOLINE_HAS_FrameSense
#include <opencv2/imgcodecs.hpp>

#include "FrameSense/FrameSense.h"
#include "cli.h"
#include "commands.h"

namespace photoline::cli {
namespace {

// The photo as stored (alpha kept); a one-channel photo is an OpenCV error.
Json borderJson(const cv::Mat& image) {
  bool found = false;
  const int result = isBorder(image, found);
  return Json::object().set("result", result).set("found", found);
}

int runBorder(const Args& args) {
  emit(borderJson(readImage(args.positional[0], cv::IMREAD_UNCHANGED)));
  return kExitOk;
}

Json borderOnPhoto(Photo& photo, const BatchOptions&) { return borderJson(photo.unchanged()); }

}  // namespace

Command borderCommand() {
  return {"border", "PHOTO", "whether the photo carries a large, convex, centred border outline", {}, 1, 1, runBorder};
}

BatchCheck borderCheck() { return {"border", borderOnPhoto}; }

}  // namespace photoline::cli
#endif
