// photoline focus: the focus grade of a photo.
#ifdef PHOTOLINE_HAS_SharpnessProbe
#include "SharpnessProbe/SharpnessProbe.h"
#include "cli.h"
#include "commands.h"

namespace photoline::cli {
namespace {

Json focusJson(Photo& photo) { return Json::object().set("grade", SharpnessProbeNew(photo.color())); }

}  // namespace

Command focusCommand() {
  return {"focus", "PHOTO", "focus grade: 0 no sharp detail, 1 partly sharp, 2 sharp", {}, 1, 1,
          runPhotoCommand<focusJson>};
}

BatchCheck focusCheck() { return {"focus", photoCheck<focusJson>}; }

}  // namespace photoline::cli
#endif
