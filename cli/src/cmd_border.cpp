// photoline border: does a photo carry a large, centred border outline?
#ifdef PHOTOLINE_HAS_FrameSense
#include "FrameSense/FrameSense.h"
#include "cli.h"
#include "commands.h"

namespace photoline::cli {
namespace {

// The photo as stored (alpha kept); a one-channel photo is an OpenCV error.
Json borderJson(Photo& photo) {
  bool found = false;
  const int result = isBorder(photo.unchanged(), found);
  return Json::object().set("result", result).set("found", found);
}

}  // namespace

Command borderCommand() {
  return {"border", "PHOTO", "whether the photo carries a large, convex, centred border outline", {}, 1, 1,
          runPhotoCommand<borderJson>};
}

BatchCheck borderCheck() { return {"border", photoCheck<borderJson>, false, PhotoForm::kUnchanged}; }

}  // namespace photoline::cli
#endif
