// The names of the built-in profiles.
#include "verdict.h"

namespace photoline::verdict {

std::vector<std::string> builtinProfileNames() {
  std::vector<std::string> names;
  for (const BuiltinProfile& b : builtinProfiles()) names.push_back(b.name);
  return names;
}

}  // namespace photoline::verdict
