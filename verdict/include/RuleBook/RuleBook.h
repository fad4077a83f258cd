#pragma once
// Rule profiles and verdicts: turn the measurements of one `photoline check`
// line into pass or fail, with the rules a photo failed and why.
//
// A profile is a small JSON document:
//   {"name": "...", "description": "...",
//    "options": {"backgroundRate": {"color": [255, 255, 255], "tolerance": 0}},
//    "rules": [{"rule": "white background", "measure": "backgroundRate.rate",
//               "compare": ">=", "limit": 0.5, "reason": "..."}]}
// A measure is a key path into the check line ("focus.grade", "info.profile.name")
// or one of the derived measures (measureNames() lists both).
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "photoline/export.h"

namespace photoline::verdict {

using Json = nlohmann::ordered_json;

// One rule of a profile.
struct Rule {
  std::string name;     // shown to people and in the verdict ("white background")
  std::string measure;  // key path or derived measure
  std::string compare;  // "<", "<=", ">", ">=", "==", "!=", "in", "not-in", "contains"
  Json limit;           // a number, bool, string, or a list of them for in / not-in / contains
  std::string reason;   // why the rule exists, shown with a failure
  // Skip the rule when its check did not run (the watermark needs --mark) or
  // left the value unmeasured (null); otherwise such a rule fails.
  bool skipWhenAbsent = false;
};

// Options of the checks that a profile's rules need.
struct CheckOptions {
  bool backgroundColorSet = false;       // measure the frame against this colour instead of the most frequent one
  int backgroundColor[3] = {255, 255, 255};  // R, G, B (as the background-rate check takes them)
  int backgroundTolerance = 0;           // per channel, 0..5
  // Defaults of photoline prepare for files made to pass this profile (0: not set).
  int prepareSize = 0;        // side of the square, pixels
  double prepareFill = 0;     // share of the side the product fills
  int prepareQuality = 0;     // JPEG quality
  bool prepareUpscaleSet = false;  // the profile says whether to enlarge a product too small for the size
  bool prepareUpscale = false;     // ... and this is what it says
  // The listing measures: whether a soft contact shadow under the product is
  // left out of the backdrop (unset: the measures' own default, allowed).
  bool listingShadowSet = false;
  bool listingAllowShadow = true;
};

struct Profile {
  std::string name;
  std::string description;
  CheckOptions options;
  std::vector<Rule> rules;
};

// A profile read from text or a file. When ok is false, error names the
// source, the rule and what is wrong.
struct ProfileLoad {
  bool ok = false;
  Profile profile;
  std::string error;
};

struct FailedRule {
  std::string rule;
  Json value;  // the measured value, the error of its check, or null when not measured
  Json limit;
  std::string reason;
};

struct Verdict {
  std::string profile;
  bool pass = true;
  std::vector<FailedRule> failed;
};

// Parse a profile; `source` names it in error messages (a file name).
PHOTOLINE_API ProfileLoad parseProfile(const std::string& text, const std::string& source);

// A built-in profile by name, or else a profile file.
PHOTOLINE_API ProfileLoad loadProfile(const std::string& nameOrFile);

// Names of the built-in profiles, and the JSON text of one ("" when unknown).
PHOTOLINE_API std::vector<std::string> builtinProfileNames();
PHOTOLINE_API std::string builtinProfileText(const std::string& name);

// The profile as JSON in the form parseProfile reads.
PHOTOLINE_API Json profileJson(const Profile& profile);

// Every measure a rule may name: key paths of the check line and derived measures.
PHOTOLINE_API std::vector<std::string> measureNames();

// The value of one measure on a check line; null when the line does not hold
// it, its check failed, or there is no such measure.
PHOTOLINE_API Json measureOf(const std::string& measure, const Json& checkLine);

// The product's distances to the left, top, right and bottom edges as
// [l, t, r, b] (what the fill measure uses); null when no product was found.
PHOTOLINE_API Json productMargins(const Json& checkLine);

// Judge one check line by a profile.
PHOTOLINE_API Verdict evaluateVerdict(const Profile& profile, const Json& checkLine);

// {"profile", "pass", "failed": [{"rule", "value", "limit", "reason"}]}
PHOTOLINE_API Json verdictJson(const Verdict& verdict);

}  // namespace photoline::verdict
