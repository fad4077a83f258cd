#pragma once
// What one command file offers the others. A command itself needs no
// declaration here: its file registers it.
#include "cli.h"
#include "RuleBook/RuleBook.h"

namespace photoline::cli {
#ifdef PHOTOLINE_HAS_LearnedLift
// The learned engine's cut-out of one photo into outDir, a folder that exists:
// the photo on white (learned_ + its name) and the alpha (learned_alpha_ + its
// stem + .png). The model is loaded once per thread; a model that cannot be
// found or loaded is a UsageError that says how to get it.
struct LearnedChoice {
  std::string model;   // --model NAME|FILE (empty: the default model)
  std::string folder;  // --model-dir
  std::string recipe;  // --recipe, for a file of a name the engine does not know
};
Json learnedCutoutJson(Photo& photo, const std::string& outDir, const LearnedChoice& choice);
#endif
// check --profile: the profile by name or file (UsageError naming what is
// wrong). The pipeline applies it (applyProfileOptions, addVerdict).
verdict::Profile loadProfileOption(const std::string& nameOrFile);

}  // namespace photoline::cli
