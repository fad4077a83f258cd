// photoline border: does a photo carry a large, centred border outline?
#ifdef PHOTOLINE_HAS_FrameSense
#include "FrameSense/FrameSense.h"
#include "cli.h"
#include "commands.h"

namespace photoline::cli {
namespace {

// The photo as stored (alpha kept), grey made colour and 16-bit made 8-bit:
// the export takes 8-bit colour only.
Json borderJson(Photo& photo) {
  bool found = false;
  const int result = isBorder(photo.eightBit(), found);
  return Json::object().set("result", result).set("found", found);
}

}  // namespace

Command borderCommand() {
  return {"border", "PHOTO", "whether the photo carries a large, convex, centred border outline", {}, 1, 1,
          runPhotoCommand<borderJson>,
          {{"result", "integer", "always 0"},
           {"found", "boolean", "true when a large, convex, centred outline (a frame drawn around the photo) was found"}},
          "The photo is read as stored (alpha kept); a grey photo is made colour and 16-bit samples are divided "
          "by 257 first, so every ordinary photo gets an answer.",
          "  $ photoline border framed.png\n  {\"result\": 0, \"found\": true}"};
}

BatchCheck borderCheck() { return {"border", photoCheck<borderJson>, false, PhotoForm::kUnchanged}; }

const CommandRegistration kBorderCommand{120, borderCommand};
const CheckRegistration kBorderCheck{70, borderCheck};

}  // namespace photoline::cli
#endif
