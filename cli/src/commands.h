#pragma once
// Each command lives in its own cmd_<name>.cpp and gives its table entry (and,
// for a single-photo check, its batch entry) through one of these functions.
#include "cli.h"
#ifdef PHOTOLINE_HAS_RuleBook
#include "RuleBook/RuleBook.h"
#endif

namespace photoline::cli {
// --- declarations: one line each ---
Command checkCommand();
Command prepareCommand();
Command diffCommand();
Command downsizeCommand();
Command skinCommand(); BatchCheck skinCheck();
Command focusCommand(); BatchCheck focusCheck();
Command edgesCommand();
Command infoCommand(); Command profileCommand(); BatchCheck infoCheck();
Command watermarkCommand(); BatchCheck watermarkCheck();
Command bagMarginsCommand(); BatchCheck bagMarginsCheck();
Command backgroundRateCommand(); BatchCheck backgroundRateCheck();
Command borderCommand(); BatchCheck borderCheck();
Command plainBackgroundCommand(); BatchCheck plainBackgroundCheck();
Command exposureCommand(); BatchCheck exposureCheck();
Command complexityCommand(); BatchCheck complexityCheck();
Command gradeCommand(); BatchCheck gradeCheck();
Command cutoutCommand(); BatchCheck cutoutCheck();
// The cut-out of one photo into outDir, a folder that exists:
// {"result": 0, "results": [existing result files]}.
Json cutoutJson(Photo& photo, const std::string& outDir, bool greyPatches, bool borderMode);
#ifdef PHOTOLINE_HAS_RuleBook
Command profilesCommand();
// check --profile: the profile by name or file (UsageError naming what is
// wrong), the check options it sets, and the verdict added to a photo's line
// (true when the photo passes).
verdict::Profile loadProfileOption(const std::string& nameOrFile);
void applyProfileOptions(const verdict::Profile& profile, BatchOptions& options);
bool addVerdict(Json& line, const verdict::Profile& profile);
#endif
#ifdef PHOTOLINE_HAS_BatchReport
#include <nlohmann/json.hpp>
Command reportCommand();
// check --report: the report of the batch's lines in dir; false (said on
// standard error) when it cannot be written.
bool writeCheckReport(const std::vector<nlohmann::ordered_json>& lines, const std::string& dir,
                      const char* command = "check");
#endif
}  // namespace photoline::cli
