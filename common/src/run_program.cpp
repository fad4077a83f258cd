/*
 * Runs another program to its end or to a deadline and reports how it went. runProgram prepares
 * arguments, environment and redirections, spawns the child in a process group of its own and
 * hands its id to waitUntil. That wait either reaps the child or leaves it unreaped at the
 * deadline, and then runProgram kills the group and reaps the child itself. Failures come back in
 * the result's error text.
 */
#include "common/run_program.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

namespace photoline {
namespace {

// Inherited entries whose key the options set are dropped, not just followed by the new one,
// because a lookup commonly stops at the first match.
std::vector<std::string> mergedEnvironment(const RunOptions& options) {
  std::vector<std::string> env;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
    const std::string entry(*e);
    const std::string key = entry.substr(0, entry.find('='));
    bool replaced = false;
    for (const auto& kv : options.environment) replaced = replaced || kv.first == key;
    if (!replaced) env.push_back(entry);
  }
  for (const auto& kv : options.environment) env.push_back(kv.first + "=" + kv.second);
  return env;
}

// Frees the actions on every return path of runProgram. Copying is barred because two owners would
// destroy the same object twice.
struct FileActions {
  posix_spawn_file_actions_t actions;
  FileActions() { posix_spawn_file_actions_init(&actions); }
  ~FileActions() { posix_spawn_file_actions_destroy(&actions); }
  FileActions(const FileActions&) = delete;
  FileActions& operator=(const FileActions&) = delete;
};

struct SpawnAttributes {
  posix_spawnattr_t attributes;
  SpawnAttributes() { posix_spawnattr_init(&attributes); }
  ~SpawnAttributes() { posix_spawnattr_destroy(&attributes); }
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;
};

using Clock = std::chrono::steady_clock;

// After Deadline the child is still unreaped, and after Failed errno holds the cause. The caller
// relies on both.
enum class Waited { Ended, Deadline, Failed };

// Wait for the child until it ends or the deadline passes. A pidfd wakes us
// the moment it ends; where the kernel has none, short naps poll for it.
Waited waitUntil(pid_t pid, Clock::time_point deadline, int& status) {
  const int pidFd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  long napMicros = 1000;
  Waited outcome = Waited::Failed;
  for (;;) {
    // Asked before the deadline is looked at, so a child that ended just in time counts as ended.
    // It also catches one that ended before the pidfd was opened.
    const pid_t w = waitpid(pid, &status, WNOHANG);
    if (w == pid) {
      outcome = Waited::Ended;
      break;
    }
    if (w < 0 && errno != EINTR) break;
    // The cast rounds down, so 0.4 ms left would become 0 and the loop would spin. Adding one
    // makes it wait 1 ms.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count() + 1;
    if (Clock::now() >= deadline) {
      outcome = Waited::Deadline;
      break;
    }
    if (pidFd >= 0) {
      // The result of poll is not needed, as the next turn asks waitpid again. The cap of a minute
      // keeps the value within int, and a longer wait simply takes more turns.
      pollfd p{pidFd, POLLIN, 0};
      ::poll(&p, 1, static_cast<int>(std::min<long long>(left, 60000)));
    } else {
      const long micros = std::min<long long>(napMicros, left * 1000);
      const timespec nap{micros / 1000000, (micros % 1000000) * 1000};
      ::nanosleep(&nap, nullptr);
      // Naps grow from 1 ms through 2, 4 and so on up to 50 ms, so short programs are noticed
      // quickly and long ones cost little.
      napMicros = std::min(napMicros * 2, 50000L);
    }
  }
  // close may change errno, which runProgram reports when the wait failed.
  const int waitError = errno;
  if (pidFd >= 0) ::close(pidFd);
  errno = waitError;
  return outcome;
}

std::string secondsText(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", seconds);
  return text;
}

}  // namespace

// The whole value must be a positive finite number: "90" gives 90 seconds, while "90s", "0", "inf"
// or an empty value give the default.
double programTimeoutSeconds() {
  const char* value = std::getenv("PHOTOLINE_PROGRAM_TIMEOUT");
  if (value != nullptr && *value != '\0') {
    char* end = nullptr;
    const double seconds = std::strtod(value, &end);
    // A year at most, so the deadline stays a sane time point.
    if (end != value && *end == '\0' && std::isfinite(seconds) && seconds > 0) return std::min(seconds, 3.2e7);
  }
  return kDefaultProgramTimeoutSeconds;
}

// A non-zero exit code is not an error here: it is only stored in exitCode. A death by signal sets
// both started and error.
RunResult runProgram(const std::vector<std::string>& argv, const RunOptions& options) {
  RunResult result;
  if (argv.empty() || argv[0].empty()) {
    result.error = "no program given";
    return result;
  }
  std::vector<char*> args;
  // These pointers reach into the caller's strings, which must stay unchanged until the spawn.
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  std::vector<std::string> envStrings = mergedEnvironment(options);
  std::vector<char*> envp;
  // Taken only once envStrings is complete, since a growing vector would move its strings and
  // leave the pointers dangling.
  for (auto& e : envStrings) envp.push_back(e.data());
  envp.push_back(nullptr);

  FileActions fa;
  // A descriptor wins over a file name when both are given, and with neither the child shares our
  // output.
  if (options.stdoutFd >= 0) {
    posix_spawn_file_actions_adddup2(&fa.actions, options.stdoutFd, STDOUT_FILENO);
  } else if (!options.stdoutFile.empty()) {
    posix_spawn_file_actions_addopen(&fa.actions, STDOUT_FILENO, options.stdoutFile.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
  }
  if (!options.stderrFile.empty()) {
    posix_spawn_file_actions_addopen(&fa.actions, STDERR_FILENO, options.stderrFile.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
  }
  // After the files above are opened, relative to the caller's folder.
  if (!options.workingDirectory.empty())
    posix_spawn_file_actions_addchdir_np(&fa.actions, options.workingDirectory.c_str());

  // A group of its own, so that a deadline stops whatever the program started too.
  SpawnAttributes sa;
  posix_spawnattr_setflags(&sa.attributes, POSIX_SPAWN_SETPGROUP);
  // Group 0 means a new group numbered like the child's own id, which is why killpg can be given
  // pid.
  posix_spawnattr_setpgroup(&sa.attributes, 0);

  const double timeout = options.timeoutSeconds > 0 ? std::min(options.timeoutSeconds, 3.2e7) : programTimeoutSeconds();
  const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(timeout));
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, argv[0].c_str(), &fa.actions, &sa.attributes, args.data(), envp.data());
  // posix_spawnp returns the error number itself, so errno is not consulted.
  if (rc != 0) {
    result.error = "cannot start " + argv[0] + ": " + std::strerror(rc);
    return result;
  }
  int status = 0;
  const Waited outcome = waitUntil(pid, deadline, status);
  if (outcome == Waited::Failed) {
    result.error = "cannot wait for " + argv[0] + ": " + std::strerror(errno);
    return result;
  }
  if (outcome == Waited::Deadline) {
    // The child is not reaped yet, so its id still names its group.
    ::killpg(pid, SIGKILL);
    // Reaps the killed child so that it does not stay behind as a zombie, going on when a signal
    // interrupts the wait.
    pid_t waited = 0;
    do {
      waited = waitpid(pid, &status, 0);
    } while (waited < 0 && errno == EINTR);
    result.started = true;
    result.timedOut = true;
    result.error = argv[0] + " timed out after " + secondsText(timeout) + " s and was stopped";
    std::fprintf(stderr, "photoline: %s (PHOTOLINE_PROGRAM_TIMEOUT sets the limit)\n", result.error.c_str());
    return result;
  }
  result.started = true;
  if (WIFEXITED(status)) {
    result.exitCode = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.error = argv[0] + " ended by signal " + std::to_string(WTERMSIG(status));
  }
  return result;
}

}  // namespace photoline
