// The grade key: is the photo's border one plain background, its colour and
// spread, a grade for how clean it is, and the product's margins.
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
  return Json{{"found", info.found},
              {"transparent", info.transparent},
              {"red", info.red},
              {"green", info.green},
              {"blue", info.blue},
              {"varianceRed", info.varianceRed},
              {"varianceGreen", info.varianceGreen},
              {"varianceBlue", info.varianceBlue},
              {"grade", info.grade},
              {"top", info.top},
              {"bottom", info.bottom},
              {"left", info.left},
              {"right", info.right}};
}

namespace {
BatchCheck gradeCheck() { return {"grade", photoCheck<gradeJson>}; }
}  // namespace

const CheckRegistration kGradeCheck{30, gradeCheck};

}  // namespace photoline::inspect
