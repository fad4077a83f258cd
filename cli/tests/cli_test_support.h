#pragma once
// Run the photoline binary the way a user does and read what it printed.
#include <cerrno>
#include <fcntl.h>
#include <pty.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "common/temp_file.h"
#include "common/json.h"
#include "test_support.h"

namespace photoline::testkit {

struct CliRun {
  int exitCode = -1;
  std::string out;  // standard output: the JSON lines
  std::string err;  // standard error: usage and library diagnostics
  // Standard output parsed line by line.
  std::vector<Json> lines() const {
    std::vector<Json> result;
    std::size_t start = 0;
    while (start < out.size()) {
      std::size_t end = out.find('\n', start);
      if (end == std::string::npos) end = out.size();
      if (end > start) result.push_back(photoline::parseJson(out.substr(start, end - start)));
      start = end + 1;
    }
    return result;
  }
  // The single JSON object of a one-input command.
  Json json() const {
    const auto all = lines();
    return all.size() == 1 ? all[0] : Json();
  }
};

// photoline run with these arguments (standard output to a file instead when
// setup.stdoutFile is set).
inline CliRun runCli(const std::vector<std::string>& args, const RunSetup& setup = {}) {
  const CapturedRun r = runWithArgs(PHOTOLINE_PROGRAM, args, setup);
  return CliRun{r.exitCode, r.out, r.err};
}

}  // namespace photoline::testkit

namespace photoline::testkit {

// photoline run with its standard error (and, unless stdoutFile is given, its
// standard output) on a pseudo-terminal, the way a user sees it: `screen`
// holds every byte the terminal received, control sequences included.
struct TerminalRun {
  int exitCode = -1;
  std::string screen;
  std::string out;  // standard output, when it went to a file
};

inline TerminalRun runInTerminal(const std::vector<std::string>& args, bool stdoutToFile = true,
                                 const std::string& stdinFile = "") {
  TerminalRun run;
  auto out = TempFile::create("photoline-cli-out-");
  if (!out) return run;
  std::vector<std::string> words{PHOTOLINE_PROGRAM};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  struct winsize size {};
  size.ws_row = 24;
  size.ws_col = 200;
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
  if (pid < 0) return run;
  if (pid == 0) {
    if (stdoutToFile) dup2(out->fd(), STDOUT_FILENO);
    if (!stdinFile.empty()) {
      const int in = open(stdinFile.c_str(), O_RDONLY);
      if (in >= 0) dup2(in, STDIN_FILENO);
    }
    execv(argv[0], argv.data());
    _exit(127);
  }
  char buf[4096];
  for (;;) {
    const ssize_t n = read(master, buf, sizeof buf);
    if (n > 0) {
      run.screen.append(buf, static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      break;  // EIO: the terminal's last writer has gone
    }
  }
  close(master);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  if (stdoutToFile) run.out = readFile(out->path());
  return run;
}

}  // namespace photoline::testkit
