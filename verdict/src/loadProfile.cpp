// A built-in profile by name, or else a profile file.
#include <fstream>
#include <sstream>

#include "verdict.h"

namespace photoline::verdict {

ProfileLoad loadProfile(const std::string& nameOrFile) {
  const std::string builtin = builtinProfileText(nameOrFile);
  if (!builtin.empty()) return parseProfile(builtin, nameOrFile);
  std::ifstream in(nameOrFile, std::ios::binary);
  if (!in) {
    ProfileLoad load;
    load.error = nameOrFile + ": no such built-in profile, and the file cannot be read";
    return load;
  }
  std::ostringstream text;
  text << in.rdbuf();
  return parseProfile(text.str(), nameOrFile);
}

}  // namespace photoline::verdict
