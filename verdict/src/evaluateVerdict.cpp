// Judge a check line by a profile: every rule compares one measure with its
// limit; a rule whose check failed, or whose value is missing, fails.
#include "verdict.h"

namespace photoline::verdict {

Verdict evaluateVerdict(const Profile& profile, const Json& checkLine) {
  Verdict verdict;
  verdict.profile = profile.name;
  for (const auto& rule : profile.rules) {
    const MeasureSpec* spec = findMeasure(rule.measure);
    Measured m;
    if (spec != nullptr) {
      m = readMeasure(*spec, checkLine);
    } else {
      m.failed = true;  // a profile built in code may name anything
      m.value = "unknown measure '" + rule.measure + "'";
    }
    if (rule.skipWhenAbsent && (m.absent || (!m.failed && m.value.is_null()))) continue;
    if (!m.failed && !m.value.is_null() && passes(rule.compare, m.value, rule.limit)) continue;
    verdict.pass = false;
    verdict.failed.push_back({rule.name, m.value, rule.limit, rule.reason});
  }
  return verdict;
}

}  // namespace photoline::verdict
