// Every measure a rule may name: key paths of the check line and derived measures.
#include "verdict.h"

namespace photoline::verdict {

std::vector<std::string> measureNames() {
  std::vector<std::string> names;
  for (const auto* list : {&keyPathMeasures(), &derivedMeasures()})
    for (const auto& spec : *list) names.push_back(spec.name);
  return names;
}

}  // namespace photoline::verdict
