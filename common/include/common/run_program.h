#pragma once
#include <string>
#include <utility>
#include <vector>

namespace photoline {

struct RunOptions {
  // Variables added to (or replacing those of) the caller's environment.
  std::vector<std::pair<std::string, std::string>> environment;
  // When set, the program's standard output goes to this file (created or truncated).
  std::string stdoutFile;
  // When set, the program's standard output goes to this open descriptor instead.
  int stdoutFd = -1;
  // When set, the program's standard error goes to this file (created or truncated).
  std::string stderrFile;
};

struct RunResult {
  bool started = false;  // false: the program was not found or could not be started
  int exitCode = -1;     // the program's exit status; -1 when it did not exit normally
  std::string error;     // why it did not start or did not exit normally
  bool succeeded() const { return started && exitCode == 0; }
};

// Run argv[0] (looked up on PATH) with exactly these arguments, no shell in
// between, and wait for it to end.
RunResult runProgram(const std::vector<std::string>& argv, const RunOptions& options = {});

}  // namespace photoline
