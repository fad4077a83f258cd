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

const std::vector<Command>& commandTable() {
  static const std::vector<Command> table = registeredCommands().inOrder("commands");
  return table;
}

const Command* findCommand(const std::string& name) {
  for (const auto& c : commandTable())
    if (name == c.name) return &c;
  return nullptr;
}

}  // namespace photoline::cli
