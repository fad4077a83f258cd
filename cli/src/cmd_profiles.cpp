// photoline profiles: the built-in rule profiles, listed or printed whole, and
// the profile option of `photoline check` and `photoline prepare`.
#include "RuleBook/RuleBook.h"
#include "cli.h"
#include "commands.h"
#include "output.h"

namespace photoline::cli {
namespace {

int runProfiles(const Args& args) {
  if (args.positional.empty()) {
    for (const auto& name : verdict::builtinProfileNames()) {
      const verdict::ProfileLoad load = verdict::loadProfile(name);
      emit(Json{{"name", name}, {"description", load.profile.description}});
    }
    return kExitOk;
  }
  const verdict::Profile profile = loadProfileOption(args.positional[0]);
  // Indented, to start a profile file of one's own from it.
  writeStdout(verdict::profileJson(profile).dump(2) + "\n");
  return kExitOk;
}

}  // namespace

verdict::Profile loadProfileOption(const std::string& nameOrFile) {
  verdict::ProfileLoad load = verdict::loadProfile(nameOrFile);
  if (!load.ok) throw UsageError(load.error);
  return std::move(load.profile);
}

Command profilesCommand() {
  return {"profiles",
          "[NAME|FILE]",
          "the built-in rule profiles for check --profile, one line each; with a name or file, that profile as JSON",
          {},
          0,
          1,
          runProfiles};
}

const CommandRegistration kProfilesCommand{190, profilesCommand};

}  // namespace photoline::cli
