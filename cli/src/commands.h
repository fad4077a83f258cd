#pragma once
// What one command file offers the others. A command itself needs no
// declaration here: its file registers it.
#include "cli.h"
#include "RuleBook/RuleBook.h"

namespace photoline::cli {
// check --profile: the profile by name or file (UsageError naming what is
// wrong). The pipeline applies it (applyProfileOptions, addVerdict).
verdict::Profile loadProfileOption(const std::string& nameOrFile);

}  // namespace photoline::cli
