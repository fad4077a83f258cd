#include "common/run_program.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace photoline {
namespace {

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

struct FileActions {
  posix_spawn_file_actions_t actions;
  FileActions() { posix_spawn_file_actions_init(&actions); }
  ~FileActions() { posix_spawn_file_actions_destroy(&actions); }
  FileActions(const FileActions&) = delete;
  FileActions& operator=(const FileActions&) = delete;
};

}  // namespace

RunResult runProgram(const std::vector<std::string>& argv, const RunOptions& options) {
  RunResult result;
  if (argv.empty() || argv[0].empty()) {
    result.error = "no program given";
    return result;
  }
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  std::vector<std::string> envStrings = mergedEnvironment(options);
  std::vector<char*> envp;
  for (auto& e : envStrings) envp.push_back(e.data());
  envp.push_back(nullptr);

  FileActions fa;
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

  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, argv[0].c_str(), &fa.actions, nullptr, args.data(), envp.data());
  if (rc != 0) {
    result.error = "cannot start " + argv[0] + ": " + std::strerror(rc);
    return result;
  }
  int status = 0;
  pid_t waited = 0;
  do {
    waited = waitpid(pid, &status, 0);
  } while (waited < 0 && errno == EINTR);
  if (waited < 0) {
    result.error = "cannot wait for " + argv[0] + ": " + std::strerror(errno);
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
