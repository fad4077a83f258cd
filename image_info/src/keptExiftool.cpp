// One exiftool kept running for the colour-space tags of many files.
//
// Starting exiftool costs far more than its answer for one file, so from the
// second file a process asks about, exiftool is started once in its
// -stay_open mode and given one file per request. It runs behind the facts
// reader's relay (photoline-facts-reader exiftool-relay), which passes our
// requests on and, when we close the request socket or this process dies,
// tells exiftool to finish, so that it never outlives us. The relay and
// exiftool run in a process group of their own.
//
// The answer is what a fresh exiftool with the same arguments prints: the
// arguments are the same, the path is made absolute against the current
// folder (exiftool keeps the folder it started in), and a path that cannot
// travel as one line of exiftool's argument stream (a line feed or carriage
// return in it) is given to a fresh exiftool instead. Whenever the kept one
// cannot answer (it cannot be started, dies before answering, or exiftool on
// PATH does not keep running), the caller runs a fresh one. The kept one is
// restarted when it dies, and started anew when PATH changes.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <mutex>
#include <random>

#include "common/helper_process.h"
#include "common/run_program.h"
#include "image_info.h"

extern char** environ;

namespace photoline::image_info {
namespace {

// The kept exiftool is given up on after this many starts without an answer.
constexpr int kStartsWithoutAnswer = 2;

void closeFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

bool sendAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool endsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

class KeptExiftool {
 public:
  KeptExiftool() : ids_(std::random_device{}()) {}
  ~KeptExiftool() {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (getpid() == owner_) {
      stop(false);
    } else {
      abandon();
    }
  }
  KeptExiftool(const KeptExiftool&) = delete;
  KeptExiftool& operator=(const KeptExiftool&) = delete;

  std::optional<std::string> ask(const std::string& path, bool firstMayRunFresh) {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (getpid() != owner_) {  // a child made by fork: the kept exiftool belongs to the parent
      abandon();
      owner_ = getpid();
    }
    const char* pathVariable = std::getenv("PATH");
    const std::string key = pathVariable != nullptr ? std::string("=") + pathVariable : std::string();
    if (!keyed_ || key != key_) {
      stop(false);
      keyed_ = true;
      key_ = key;
      asked_ = 0;
      startsWithoutAnswer_ = 0;
    }
    ++asked_;
    if (firstMayRunFresh && asked_ == 1) return std::nullopt;  // one file alone: a fresh exiftool is as quick
    if (startsWithoutAnswer_ >= kStartsWithoutAnswer) return std::nullopt;
    if (path.empty() || path.find_first_of("\r\n") != std::string::npos) return std::nullopt;
    std::string absolute = path;
    if (path[0] != '/') {
      char folder[PATH_MAX];
      if (getcwd(folder, sizeof folder) == nullptr) return std::nullopt;
      absolute = std::string(folder) + "/" + path;
    }
    // One that answered before and died since is started again at once.
    for (int attempt = 0; attempt < 2; ++attempt) {
      const bool answeredBefore = relay_ >= 0 && answered_ > 0;
      if (relay_ < 0 && !start()) {
        ++startsWithoutAnswer_;
        return std::nullopt;
      }
      std::optional<std::string> answer = request(absolute);
      if (answer || !answeredBefore) return answer;
    }
    return std::nullopt;
  }

  pid_t group() {
    const std::lock_guard<std::mutex> lock(mutex_);
    return relay_;
  }

 private:
  bool start() {
    const std::string helper = helperPath(kFactsReader);
    if (helper.empty()) return false;
    int requests[2], answers[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, requests) != 0) return false;
    if (pipe2(answers, O_CLOEXEC) != 0) {
      close(requests[0]);
      close(requests[1]);
      return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, requests[1], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, answers[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK);
    std::string mode = "exiftool-relay";
    std::string program = helper;
    char* argv[] = {program.data(), mode.data(), nullptr};
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, helper.c_str(), &actions, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    close(requests[1]);
    close(answers[1]);
    if (rc != 0) {
      close(requests[0]);
      close(answers[0]);
      return false;
    }
    relay_ = pid;
    answered_ = 0;
    requests_ = requests[0];
    answers_ = answers[0];
    return true;
  }

  // Kill the relay and exiftool (graceful: let them finish), reap the relay.
  void stop(bool kill) {
    if (relay_ < 0) return;
    if (kill) ::kill(-relay_, SIGKILL);
    closeFd(requests_);  // the relay tells exiftool to finish, then leaves
    int status = 0;
    while (waitpid(relay_, &status, 0) < 0 && errno == EINTR) {
    }
    closeFd(answers_);
    relay_ = -1;
  }

  // Forget the kept exiftool without touching it (it is another process's).
  void abandon() {
    closeFd(requests_);
    closeFd(answers_);
    relay_ = -1;
  }

  std::optional<std::string> request(const std::string& absolutePath) {
    const std::string id = std::to_string(ids_());
    const std::vector<std::string> argv = exiftoolArguments(absolutePath);
    std::string lines;
    for (std::size_t i = 1; i < argv.size(); ++i) lines += argv[i] + "\n";  // all but the program name
    lines += std::string("-execute") + id + "\n";
    if (!sendAll(requests_, lines)) return died();

    const std::string ready = std::string("{ready") + id + "}\n";
    std::string answer;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(programTimeoutSeconds());
    char buffer[65536];
    while (!endsWith(answer, ready)) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) {
        std::fprintf(stderr, "photoline: exiftool stopped after %g seconds without an answer\n",
                     programTimeoutSeconds());
        stop(true);
        return std::string();  // what a fresh exiftool stopped at its deadline leaves: nothing
      }
      pollfd wait{answers_, POLLIN, 0};
      const int events = poll(&wait, 1, static_cast<int>(std::min<long long>(left.count(), 1000)));
      if (events < 0 && errno != EINTR) return died();
      if (events <= 0) continue;
      const ssize_t got = read(answers_, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return died();
      answer.append(buffer, static_cast<std::size_t>(got));
    }
    startsWithoutAnswer_ = 0;
    ++answered_;
    answer.resize(answer.size() - ready.size());
    return answer;
  }

  std::optional<std::string> died() {
    stop(true);
    ++startsWithoutAnswer_;
    return std::nullopt;
  }

  std::mutex mutex_;
  pid_t owner_ = getpid();
  bool keyed_ = false;
  std::string key_;  // PATH when the kept exiftool started
  long asked_ = 0;
  int startsWithoutAnswer_ = 0;
  pid_t relay_ = -1;
  long answered_ = 0;  // by the running one
  int requests_ = -1;
  int answers_ = -1;
  std::mt19937_64 ids_;
};

KeptExiftool& keptExiftool() {
  static KeptExiftool kept;
  return kept;
}

}  // namespace

std::optional<std::string> keptExiftoolOutput(const std::string& path) { return keptExiftool().ask(path, false); }

int keptExiftoolGroup() { return keptExiftool().group(); }

std::string colorSpaceTags(const std::string& path) {
  if (std::optional<std::string> kept = keptExiftool().ask(path, true)) return *kept;
  return runAndCapture(exiftoolArguments(path));
}

}  // namespace photoline::image_info
