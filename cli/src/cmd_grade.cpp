// photoline grade: is the photo's border one plain background, its colour and
// spread, a grade for how clean it is, and the product's margins.
#ifdef PHOTOLINE_HAS_SurroundScore
#include <string>

#include "SurroundScore/SurroundScore.h"
#include "cli.h"
#include "commands.h"
#include "common/paths.h"

namespace photoline::cli {
namespace {

// The library reads the file itself; a photo OpenCV cannot read is reported
// as unreadable before it is asked.
Json gradeJson(Photo& photo) {
  photo.color();
  std::wstring widePath = widenPath(photo.path());
  const BgGraderInfo info = getBgInfo(widePath.data());
  return Json::object()
      .set("found", info.found)
      .set("transparent", info.transparent)
      .set("red", info.red)
      .set("green", info.green)
      .set("blue", info.blue)
      .set("varianceRed", info.varianceRed)
      .set("varianceGreen", info.varianceGreen)
      .set("varianceBlue", info.varianceBlue)
      .set("grade", info.grade)
      .set("top", info.top)
      .set("bottom", info.bottom)
      .set("left", info.left)
      .set("right", info.right);
}

}  // namespace

Command gradeCommand() {
  return {"grade", "PHOTO", "plain-background grade, colour and spread, and the product's margins", {}, 1, 1,
          runPhotoCommand<gradeJson>};
}

BatchCheck gradeCheck() { return {"grade", photoCheck<gradeJson>}; }

}  // namespace photoline::cli
#endif
