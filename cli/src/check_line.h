#pragma once
// One photo's `photoline check` line, for callers outside the command (the
// Python module): the same checks, keys and errors as the batch.
#include <string>
#include <vector>

#include "cli.h"

namespace photoline::cli {

// Photos named on the command line; a folder stands for the image files in it, by name.
std::vector<std::string> expandInputs(const std::vector<std::string>& inputs);

// The line of the photo at `path`, at position `index` of its batch (which
// names its cut-out folder).
Json checkLine(const std::string& path, std::size_t index, const BatchOptions& options);

}  // namespace photoline::cli
