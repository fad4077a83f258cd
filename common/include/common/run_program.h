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
  // When set, the program starts in this folder (the files above are opened
  // before it changes there).
  std::string workingDirectory;
  // Seconds the program may run before it is stopped; 0 or less: programTimeoutSeconds().
  double timeoutSeconds = 0;
};

struct RunResult {
  bool started = false;  // false: the program was not found or could not be started
  int exitCode = -1;     // the program's exit status; -1 when it did not exit normally
  std::string error;     // why it did not start or did not exit normally
  bool timedOut = false; // it ran past its deadline and was killed (exitCode -1)
  bool succeeded() const { return started && exitCode == 0; }
};

// Run argv[0] (looked up on PATH) with exactly these arguments, no shell in
// between, and wait for it to end, at most until its deadline. The program
// runs in a process group of its own; past the deadline the whole group (the
// program and anything it started) is killed, the run fails with timedOut set
// and an error saying so, and a line on standard error names the program.
RunResult runProgram(const std::vector<std::string>& argv, const RunOptions& options = {});

// The deadline of every helper program run, in seconds: PHOTOLINE_PROGRAM_TIMEOUT
// when it holds a positive number, else kDefaultProgramTimeoutSeconds (read on
// each call). Code that talks to a long-lived helper over a pipe gives each
// request the same deadline.
constexpr double kDefaultProgramTimeoutSeconds = 600;
double programTimeoutSeconds();

}  // namespace photoline
