// A built-in profile by name, or else a profile file.
#include "common/file_reader.h"
#include "verdict.h"

namespace photoline::verdict {

ProfileLoad loadProfile(const std::string& nameOrFile) {
  const std::string builtin = builtinProfileText(nameOrFile);
  if (!builtin.empty()) return parseProfile(builtin, nameOrFile);
  // Only a regular file: a FIFO or a device named as the profile never holds the command.
  FileReader in(nameOrFile);
  ProfileLoad load;
  if (!in) {
    load.error = nameOrFile + (in.notRegular() ? ": not a regular file"
                                               : ": no such built-in profile, and the file cannot be read");
    return load;
  }
  std::string text;
  char chunk[65536];
  for (std::size_t got; (got = in.read(chunk, sizeof chunk)) > 0;) text.append(chunk, got);
  if (in.error() != 0) {
    load.error = nameOrFile + ": no such built-in profile, and the file cannot be read";
    return load;
  }
  return parseProfile(text, nameOrFile);
}

}  // namespace photoline::verdict
