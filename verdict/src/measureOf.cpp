// The value of one measure on a check line, null where a rule would find none.
#include "verdict.h"

namespace photoline::verdict {

Json measureOf(const std::string& measure, const Json& checkLine) {
  const MeasureSpec* spec = findMeasure(measure);
  if (spec == nullptr) return nullptr;
  const Measured m = readMeasure(*spec, checkLine);
  return m.failed ? Json() : m.value;
}

}  // namespace photoline::verdict
