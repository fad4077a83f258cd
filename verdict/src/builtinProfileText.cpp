// The JSON text of a built-in profile ("" when unknown).
#include "verdict.h"

namespace photoline::verdict {

std::string builtinProfileText(const std::string& name) {
  for (const BuiltinProfile& b : builtinProfiles())
    if (name == b.name) return b.text;
  return "";
}

}  // namespace photoline::verdict
