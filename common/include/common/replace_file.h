#pragma once
#include <string>

namespace photoline {

// Replace the file at path with content in one step: written to a temporary
// file beside it (made with mkstemp) and renamed over it, so a reader sees the
// old file or the new one, never half of one. The file keeps its mode when it
// exists (else a new file's mode under the umask); a symlink at path is
// replaced, not written through. False, with nothing changed, on any failure.
bool replaceFile(const std::string& path, const std::string& content);

}  // namespace photoline
