// The grade key: is the photo's border one plain background, its colour and
// spread, a grade for how clean it is, and the product's margins.
#ifdef PHOTOLINE_HAS_SurroundScore
#include <string>

#include "SurroundScore/SurroundScore.h"
#include "common/paths.h"
#include "inspect.h"

namespace photoline::inspect {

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

namespace {
BatchCheck gradeCheck() { return {"grade", photoCheck<gradeJson>}; }
}  // namespace

const CheckRegistration kGradeCheck{30, gradeCheck};

}  // namespace photoline::inspect
#endif
