// The verdict of a rule profile on a photo's line, and the check options the
// profile sets.
#include "RuleBook/RuleBook.h"
#include "inspect.h"

namespace photoline::inspect {

void applyProfileOptions(const verdict::Profile& profile, BatchOptions& options) {
  const verdict::CheckOptions& o = profile.options;
  if (o.backgroundColorSet) options.backgroundColor = {o.backgroundColor[0], o.backgroundColor[1], o.backgroundColor[2]};
  options.backgroundTolerance = o.backgroundTolerance;
  if (o.listingShadowSet) options.listingAllowShadow = o.listingAllowShadow;
}

bool addVerdict(Json& line, const verdict::Profile& profile) {
  const verdict::Verdict v = verdict::evaluateVerdict(profile, exactValues(line));
  line["verdict"] = verdict::verdictJson(v);
  return v.pass;
}

}  // namespace photoline::inspect
