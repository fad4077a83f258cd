// Photos decoded in worker processes (photoline-decode-worker), kept running
// from one photo to the next and started again after a crash: a decoder that
// aborts, segfaults or hangs on one photo costs that photo its line, never
// the batch. Each worker serves one decode at a time; there are as many as
// decodes ever ran at once.
#include "common/decode_worker.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "common/helper_process.h"
#include "common/read_image.h"
#include "common/socket_io.h"

extern char** environ;

namespace photoline {
namespace {

constexpr const char* kWorker = "photoline-decode-worker";

struct Worker {
  pid_t pid = -1;
  int socket = -1;
};

std::mutex gPoolMutex;

// The workers waiting for a photo; at exit each is told to finish (its
// socket closed) and waited for, so none outlives the process.
struct Idle {
  std::vector<Worker> workers;
  ~Idle() {
    for (Worker& w : workers) ::close(w.socket);
    for (Worker& w : workers) {
      int status = 0;
      while (::waitpid(w.pid, &status, 0) < 0 && errno == EINTR) {
      }
    }
  }
};
Idle gIdleWorkers;
std::vector<Worker>& gIdle = gIdleWorkers.workers;

// A worker started anew; pid -1 when it cannot be.
Worker startWorker() {
  static const std::string program = helperPath(kWorker);
  Worker w;
  if (program.empty()) return w;
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return w;
  // Room for a photo's pixels in few steps (the system may grant less).
  const int buffer = 4 << 20;
  for (int end : ends) {
    ::setsockopt(end, SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
    ::setsockopt(end, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, ends[1], STDIN_FILENO);
  char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
  pid_t pid = -1;
  const int started = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(ends[1]);
  if (started != 0) {
    ::close(ends[0]);
    return w;
  }
  w.pid = pid;
  w.socket = ends[0];
  return w;
}

// Ends a worker that failed (or is no longer wanted) and tells how it ended.
std::string endWorker(Worker& w, bool kill) {
  if (kill) ::kill(w.pid, SIGKILL);
  ::close(w.socket);
  int status = 0;
  pid_t got;
  do {
    got = ::waitpid(w.pid, &status, 0);
  } while (got < 0 && errno == EINTR);
  w.pid = -1;
  if (got > 0 && WIFSIGNALED(status) && !kill) {
    return "the decoder crashed on this photo: " + signalName(WTERMSIG(status));
  }
  return "the decoder stopped on this photo";
}

}  // namespace

bool decodeIsolated() {
  const char* setting = std::getenv("PHOTOLINE_DECODE_IN_PROCESS");
  return setting == nullptr || std::strcmp(setting, "1") != 0;
}

DecodeOutcome decodeInWorker(const std::string& path, int flags) {
  DecodeOutcome outcome;
  Worker w;
  {
    const std::lock_guard<std::mutex> lock(gPoolMutex);
    // A process forked from the one that started the workers leaves them to it.
    static pid_t owner = ::getpid();
    if (owner != ::getpid()) {
      for (Worker& inherited : gIdle) ::close(inherited.socket);
      gIdle.clear();
      owner = ::getpid();
    }
    if (!gIdle.empty()) {
      w = gIdle.back();
      gIdle.pop_back();
    }
  }
  if (w.pid < 0) w = startWorker();
  if (w.pid < 0) return outcome;  // no worker to be had: the caller decodes itself
  outcome.answered = true;
  const unsigned seconds = helperLimits().seconds;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  const std::int32_t request[2] = {flags, static_cast<std::int32_t>(path.size())};
  std::int32_t head[3] = {0, 0, 0};
  std::uint32_t whyLength = 0;
  bool timedOut = false;
  bool ok = sendAll(w.socket, request, sizeof request) && sendAll(w.socket, path.data(), path.size()) &&
            receiveAll(w.socket, head, sizeof head, deadline, &timedOut) &&
            receiveAll(w.socket, &whyLength, sizeof whyLength, deadline, &timedOut) && whyLength < (1u << 20);
  if (ok) {
    outcome.why.resize(whyLength);
    ok = receiveAll(w.socket, outcome.why.data(), whyLength, deadline, &timedOut);
  }
  if (ok && head[0] > 0) {
    try {
      outcome.image.create(head[0], head[1], head[2]);
      ok = receiveAll(w.socket, outcome.image.data, outcome.image.total() * outcome.image.elemSize(), deadline, &timedOut);
    } catch (const std::exception&) {  // no memory here for what the worker decoded
      outcome.image.release();
      outcome.why = "out of memory";
      endWorker(w, true);
      return outcome;
    }
  }
  if (!ok) {
    outcome.image.release();
    outcome.failed = true;
    outcome.why = timedOut ? "the decoder did not finish within " + std::to_string(seconds) + " s"
                           : endWorker(w, false);
    if (timedOut) endWorker(w, true);
    return outcome;
  }
  const std::lock_guard<std::mutex> lock(gPoolMutex);
  gIdle.push_back(w);
  return outcome;
}

cv::Mat readImageIsolated(const std::string& path, int flags, std::string* why, bool* failed) {
  if (failed != nullptr) *failed = false;
  if (decodeIsolated()) {
    DecodeOutcome outcome = decodeInWorker(path, flags);
    if (outcome.answered) {
      if (why != nullptr) *why = outcome.why;
      if (failed != nullptr) *failed = outcome.failed;
      return outcome.image;
    }
  }
  return imreadOrEmpty(path, flags, why);
}

}  // namespace photoline
