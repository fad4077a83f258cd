// A verdict as JSON: the profile, whether the photo passes, and the rules it failed.
#include "verdict.h"

namespace photoline::verdict {

Json verdictJson(const Verdict& verdict) {
  Json failed = Json::array();
  for (const auto& f : verdict.failed)
    failed.push_back(Json{{"rule", f.rule}, {"value", f.value}, {"limit", f.limit}, {"reason", f.reason}});
  return Json{{"profile", verdict.profile}, {"pass", verdict.pass}, {"failed", failed}};
}

}  // namespace photoline::verdict
