// The commands of photoline, as the command files register them (each with
// its order key).
#include "command.h"
#include "common/registry.h"

namespace photoline::cli {
namespace {

// Filled while the program (or the command module) starts, before main runs.
Registry<Command>& registeredCommands() {
  static Registry<Command> entries;
  return entries;
}

}  // namespace

CommandRegistration::CommandRegistration(int order, Command (*make)()) { registeredCommands().add(order, make); }

namespace {

// Every command that reads photos and shows no batch screen of its own takes
// --log and --verbose, and keeps the libraries' text off standard error.
std::vector<Command> withQuietLibraries(std::vector<Command> commands) {
  for (auto& c : commands) {
    const std::string name = c.name;
    if (name == "report" || name == "profiles") continue;  // they print only their own messages
    bool own = false;
    for (const auto& o : c.options) own = own || o.name == "verbose" || o.name == "log";
    if (own) continue;
    c.options.push_back({"log", true, 0, "FILE", "what the libraries print while the command runs goes into FILE"});
    c.options.push_back(
        {"verbose", false, 'v', "", "show what the libraries print while the command runs (default: nowhere)"});
    c.quietLibraries = true;
  }
  return commands;
}

}  // namespace

const std::vector<Command>& commandTable() {
  static const std::vector<Command> table = withQuietLibraries(registeredCommands().inOrder("commands"));
  return table;
}

namespace {
ReportWriter gReportWriter = nullptr;
}  // namespace

ReportWriterRegistration::ReportWriterRegistration(ReportWriter writer) { gReportWriter = writer; }

ReportWriter reportWriter() { return gReportWriter; }

const Command* findCommand(const std::string& name) {
  for (const auto& c : commandTable())
    if (name == c.name) return &c;
  return nullptr;
}

}  // namespace photoline::cli
