// The commands of photoline and the checks of `photoline check`, as the
// command files register them (each with its order key).
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "command.h"

namespace photoline::cli {
namespace {

template <typename Entry>
struct Registered {
  int order;
  Entry (*make)();
};

// Filled while the program (or the command module) starts, before main runs.
std::vector<Registered<Command>>& registeredCommands() {
  static std::vector<Registered<Command>> entries;
  return entries;
}

std::vector<Registered<BatchCheck>>& registeredChecks() {
  static std::vector<Registered<BatchCheck>> entries;
  return entries;
}

// The entries by their order keys. Two entries with one key would be listed
// in whatever order the files happened to start in: that is a mistake in the
// code, said at the first use of the table.
template <typename Entry>
std::vector<Entry> inOrder(std::vector<Registered<Entry>> entries, const char* what) {
  std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.order < b.order; });
  std::vector<Entry> made;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (i > 0 && entries[i].order == entries[i - 1].order) {
      std::fprintf(stderr, "photoline: two %s registered with the order key %d\n", what, entries[i].order);
      std::abort();
    }
    made.push_back(entries[i].make());
  }
  return made;
}

}  // namespace

CommandRegistration::CommandRegistration(int order, Command (*make)()) {
  registeredCommands().push_back({order, make});
}

CheckRegistration::CheckRegistration(int order, BatchCheck (*make)()) { registeredChecks().push_back({order, make}); }

const std::vector<Command>& commandTable() {
  static const std::vector<Command> table = inOrder(registeredCommands(), "commands");
  return table;
}

const std::vector<BatchCheck>& batchChecks() {
  static const std::vector<BatchCheck> checks = inOrder(registeredChecks(), "checks");
  return checks;
}

const Command* findCommand(const std::string& name) {
  for (const auto& c : commandTable())
    if (name == c.name) return &c;
  return nullptr;
}

}  // namespace photoline::cli
