#pragma once
// What one command file offers the others. A command itself needs no
// declaration here: its file registers it.
#include "cli.h"
#ifdef PHOTOLINE_HAS_RuleBook
#include "RuleBook/RuleBook.h"
#endif
#ifdef PHOTOLINE_HAS_BatchReport
#include <nlohmann/json.hpp>
#endif

namespace photoline::cli {
#ifdef PHOTOLINE_HAS_RuleBook
// check --profile: the profile by name or file (UsageError naming what is
// wrong). The pipeline applies it (applyProfileOptions, addVerdict).
verdict::Profile loadProfileOption(const std::string& nameOrFile);
#endif
#ifdef PHOTOLINE_HAS_BatchReport
// check --report: the report of the batch's lines in dir; false (said on
// standard error) when it cannot be written.
bool writeCheckReport(const std::vector<nlohmann::ordered_json>& lines, const std::string& dir,
                      const char* command = "check");
#endif
}  // namespace photoline::cli
