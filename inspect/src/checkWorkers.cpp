// A photo's whole line made in a worker process: whatever a decoder or a
// check does to one photo (abort, segfault, running out of memory, a hang),
// that photo gets an error line and the batch goes on.
//
// One loader process (photoline-check-worker, started once per process that
// checks photos) loads every library and forks a worker for each job that
// needs one; workers are kept from one photo to the next and forked anew
// after a crash. A worker sends back the finished line (a few hundred bytes),
// never pixels, and says which stage it is in (the decode, then each check),
// so that a crash or a hang is put down to the decoder or to the check that
// was running.
//
// The loader's control socket (its standard input):
//   'F' with the caller's descriptors 1 and 2 attached: fork a worker; the
//       reply is int32 pid with the worker's socket attached (pid -1: none).
//   'W', int32 pid: wait for that worker; the reply is its int32 wait status.
// A worker's socket: a request is uint32 size, then the photo (see
// sendRequest); the replies are int32 stage numbers (kDecodeStage, or the
// index of the check starting) and finally kLineTag, uint32 size, the line as
// CBOR (every number and string byte kept as it was), then what the libraries
// printed on standard output and on standard error (uint32 size, the bytes).
// The batch prints that text through its own stdout and stderr, where the
// libraries' text goes when they run in its process.
#include <dirent.h>
#include <fcntl.h>
#include <malloc.h>
#include <signal.h>
#include <poll.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include <opencv2/core/utility.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "common/helper_process.h"
#include "common/socket_io.h"
#include "common/temp_file.h"
#include "inspect.h"

extern char** environ;  // NOLINT

namespace photoline::inspect {
namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kProgram = "photoline-check-worker";
constexpr std::int32_t kStarting = -2;     // the request is read, nothing has started yet
constexpr std::int32_t kLineTag = -100;    // the line follows
constexpr std::uint32_t kLongestMessage = 1u << 26;

// ---- Bytes over a socket ------------------------------------------------

using photoline::receiveAll;

bool receiveAll(int fd, void* out, std::size_t count) {
  return receiveAll(fd, out, count, Clock::time_point::max(), nullptr);
}

// One byte (or int) message with descriptors attached.
bool sendWithFds(int socket, const void* data, std::size_t size, const int* fds, std::size_t fdCount) {
  iovec io{const_cast<void*>(data), size};
  msghdr msg{};
  msg.msg_iov = &io;
  msg.msg_iovlen = 1;
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * 4)] = {};
  if (fdCount > 0) {
    msg.msg_control = control;
    msg.msg_controllen = CMSG_SPACE(sizeof(int) * fdCount);
    cmsghdr* c = CMSG_FIRSTHDR(&msg);
    c->cmsg_level = SOL_SOCKET;
    c->cmsg_type = SCM_RIGHTS;
    c->cmsg_len = CMSG_LEN(sizeof(int) * fdCount);
    std::memcpy(CMSG_DATA(c), fds, sizeof(int) * fdCount);
  }
  for (;;) {
    const ssize_t sent = ::sendmsg(socket, &msg, MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    return sent == static_cast<ssize_t>(size);
  }
}

// A message of exactly `size` bytes and the descriptors that came with it (-1 for none).
bool receiveWithFds(int socket, void* data, std::size_t size, int* fds, std::size_t fdCount) {
  for (std::size_t i = 0; i < fdCount; ++i) fds[i] = -1;
  iovec io{data, size};
  msghdr msg{};
  msg.msg_iov = &io;
  msg.msg_iovlen = 1;
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * 4)] = {};
  msg.msg_control = control;
  msg.msg_controllen = sizeof control;
  ssize_t got;
  do {
    got = ::recvmsg(socket, &msg, MSG_CMSG_CLOEXEC);
  } while (got < 0 && errno == EINTR);
  if (got <= 0) return false;
  std::size_t taken = 0;
  for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c != nullptr; c = CMSG_NXTHDR(&msg, c)) {
    if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS) continue;
    const std::size_t n = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
    std::vector<int> got(n);
    std::memcpy(got.data(), CMSG_DATA(c), n * sizeof(int));
    for (int fd : got) {
      if (taken < fdCount) fds[taken++] = fd;
      else ::close(fd);
    }
  }
  if (static_cast<std::size_t>(got) < size)
    return receiveAll(socket, static_cast<char*>(data) + got, size - static_cast<std::size_t>(got));
  return true;
}

void putU32(std::string& out, std::uint32_t v) { out.append(reinterpret_cast<const char*>(&v), sizeof v); }
void putI32(std::string& out, std::int32_t v) { out.append(reinterpret_cast<const char*>(&v), sizeof v); }
void putText(std::string& out, const std::string& text) {
  putU32(out, static_cast<std::uint32_t>(text.size()));
  out += text;
}

// Reads what putU32/putI32/putText wrote; false once the bytes run out.
struct Reader {
  const std::string& bytes;
  std::size_t at = 0;
  template <typename T>
  bool get(T& v) {
    if (bytes.size() - at < sizeof v) return false;
    std::memcpy(&v, bytes.data() + at, sizeof v);
    at += sizeof v;
    return true;
  }
  bool text(std::string& t) {
    std::uint32_t n = 0;
    if (!get(n) || bytes.size() - at < n) return false;
    t.assign(bytes, at, n);
    at += n;
    return true;
  }
};

std::string checkKeys() {
  std::string keys;
  for (const BatchCheck& check : batchChecks()) keys += std::string(check.key) + "\n";
  return keys;
}

bool settingIs(const char* name, const char* value) {
  const char* setting = std::getenv(name);
  return setting != nullptr && std::strcmp(setting, value) == 0;
}

// ---- The caller's side ----------------------------------------------------

bool gInWorker = false;  // this process is a worker: its lines are made here

struct Worker {
  pid_t pid = -1;
  int socket = -1;
};

struct Loader {
  std::mutex mutex;  // the control socket, the idle list
  bool tried = false;
  bool usable = false;
  pid_t owner = 0;  // the process that started it
  pid_t pid = -1;
  int control = -1;
  std::vector<Worker> idle;

  // Tell every worker and the loader to finish, and wait for the loader (which
  // waits for its workers), so that none outlives this process.
  ~Loader() {
    if (owner != ::getpid()) return;
    for (Worker& w : idle) ::close(w.socket);
    if (control >= 0) ::close(control);
    if (pid > 0) {
      int status = 0;
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
    }
  }

  // Forget what a parent process started (this process was forked from it).
  void leaveToParent() {
    for (Worker& w : idle) ::close(w.socket);
    idle.clear();
    if (control >= 0) ::close(control);
    control = -1;
    pid = -1;
    tried = usable = false;
  }

  // Start the loader once; usable when its checks are this process's checks.
  bool start() {
    if (owner != ::getpid()) {
      if (owner != 0) leaveToParent();
      owner = ::getpid();
    }
    if (tried) return usable;
    tried = true;
    const std::string program = helperPath(kProgram);
    if (program.empty()) return false;
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDIN_FILENO);
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    // The workers' heaps in huge pages where the system gives them on request:
    // every worker fills a heap of its own (one photo's decoded forms and
    // the checks' images), and faulting it in 4 KB pages would cost the
    // batch more system time than one process's heap does.
    std::vector<std::string> variables;
    bool tunablesSeen = false;
    for (char** e = environ; *e != nullptr; ++e) {
      std::string variable = *e;
      if (variable.rfind("GLIBC_TUNABLES=", 0) == 0) {
        tunablesSeen = true;
        if (variable.find("glibc.malloc.hugetlb") == std::string::npos) variable += ":glibc.malloc.hugetlb=1";
      }
      variables.push_back(std::move(variable));
    }
    if (!tunablesSeen) variables.emplace_back("GLIBC_TUNABLES=glibc.malloc.hugetlb=1");
    std::vector<char*> envp;
    for (std::string& v : variables) envp.push_back(v.data());
    envp.push_back(nullptr);
    pid_t started = -1;
    const int failed = ::posix_spawn(&started, program.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(ends[1]);
    if (failed != 0) {
      ::close(ends[0]);
      return false;
    }
    pid = started;
    control = ends[0];
    // Its table of checks must be ours, key for key (a program that registers
    // checks of its own makes its lines itself).
    std::uint32_t size = 0;
    std::string keys;
    const auto deadline = Clock::now() + std::chrono::seconds(helperLimits().seconds);
    bool same = receiveAll(control, &size, sizeof size, deadline, nullptr) && size < kLongestMessage;
    if (same) {
      keys.resize(size);
      same = receiveAll(control, keys.data(), size, deadline, nullptr) && keys == checkKeys();
    }
    usable = same;
    return usable;
  }

  // A worker forked from the loader, writing what the libraries print where this process's 1 and 2 point now.
  Worker fork() {
    Worker w;
    const char request = 'F';
    const int fds[2] = {STDOUT_FILENO, STDERR_FILENO};
    std::int32_t child = -1;
    int socket = -1;
    if (!sendWithFds(control, &request, 1, fds, 2) || !receiveWithFds(control, &child, sizeof child, &socket, 1)) {
      usable = false;  // the loader is gone: lines are made in this process from now on
      if (socket >= 0) ::close(socket);
      return w;
    }
    if (child <= 0 || socket < 0) {
      if (socket >= 0) ::close(socket);
      return w;
    }
    w.pid = child;
    w.socket = socket;
    return w;
  }

  // How a worker that stopped answering ended (its wait status; -1 unknown).
  int reap(pid_t worker) {
    char request[1 + sizeof(std::int32_t)] = {'W'};
    const std::int32_t p = worker;
    std::memcpy(request + 1, &p, sizeof p);
    std::int32_t status = -1;
    if (!sendAll(control, request, sizeof request) || !receiveAll(control, &status, sizeof status)) return -1;
    return status;
  }
};

Loader gLoader;

std::uint64_t markIdentity(const BatchOptions& options) {
  return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(options.mark.get()));
}

std::string request(const std::string& path, std::size_t index, const BatchOptions& options) {
  std::string body;
  const std::uint64_t at = index;
  body.append(reinterpret_cast<const char*>(&at), sizeof at);
  putText(body, path);
  char cwd[4096];
  putText(body, ::getcwd(cwd, sizeof cwd) != nullptr ? std::string(cwd) : std::string());
  putText(body, options.watermark);
  const std::uint64_t mark = markIdentity(options);
  body.append(reinterpret_cast<const char*>(&mark), sizeof mark);
  putText(body, options.cutoutDir);
  putI32(body, options.backgroundColor ? 1 : 0);
  for (int c = 0; c < 3; ++c) putI32(body, options.backgroundColor ? (*options.backgroundColor)[c] : 0);
  putI32(body, options.backgroundTolerance);
  std::string message;
  putU32(message, static_cast<std::uint32_t>(body.size()));
  return message + body;
}

Json errorLine(const std::string& path, const std::string& error) { return Json{{"path", path}, {"error", error}}; }

// The line for a photo whose worker stopped in `stage`: crashed (its wait status) or stopped at a deadline.
Json failedLine(const std::string& path, std::int32_t stage, int status, bool timedOut, unsigned seconds) {
  const auto& checks = batchChecks();
  const bool decoding = stage == kDecodeStage;
  const std::string check = stage >= 0 && static_cast<std::size_t>(stage) < checks.size()
                                ? std::string("the ") + checks[static_cast<std::size_t>(stage)].key + " check"
                                : std::string("the checks");
  const std::string what = decoding ? "the decoder" : check;
  const std::string head = decoding ? "cannot read " + path + ": " : "cannot check " + path + ": ";
  if (timedOut) return errorLine(path, head + what + " did not finish within " + std::to_string(seconds) + " s");
  if (status >= 0 && WIFSIGNALED(status))
    return errorLine(path, head + what + " crashed on this photo: " + signalName(WTERMSIG(status)));
  return errorLine(path, head + what + " stopped on this photo");
}

}  // namespace

bool checkWorkersWanted() {
  return !gInWorker && !settingIs("PHOTOLINE_DECODE_IN_PROCESS", "1") && !settingIs("PHOTOLINE_CHECK_IN_PROCESS", "1");
}

bool checkWorkersReady() {
  const std::lock_guard<std::mutex> lock(gLoader.mutex);
  return gLoader.start();
}

namespace {

// What asking one worker for a line gave.
struct Answer {
  bool ok = false;
  Json line;
  std::int32_t stage = kStarting;  // the stage it was in when it failed
  bool timedOut = false;
  bool heard = false;  // it said anything about this photo
  int status = -1;     // its wait status when it failed (-1 unknown)
  std::string text[2];  // what the libraries printed (standard output, standard error)
};

Answer ask(Worker& w, const std::string& asked) {
  Answer a;
  const HelperLimits limits = helperLimits();
  const unsigned checkSeconds = checkTimeLimit();
  auto stageStart = Clock::now();
  bool ok = sendAll(w.socket, asked.data(), asked.size());
  bool spoke = false;  // alive and talking when it failed: it must be stopped
  std::string cbor;
  while (ok) {
    std::int32_t tag = 0;
    // Each stage has its own time: the decode the decoders' limit, each check the checks'.
    const auto deadline = stageStart + std::chrono::seconds(a.stage == kDecodeStage ? limits.seconds : checkSeconds);
    ok = receiveAll(w.socket, &tag, sizeof tag, deadline, &a.timedOut);
    if (!ok) break;
    a.heard = true;
    if (tag == kLineTag) {
      std::uint32_t size = 0;
      ok = receiveAll(w.socket, &size, sizeof size, deadline, &a.timedOut) && size < kLongestMessage;
      if (ok) {
        cbor.resize(size);
        ok = receiveAll(w.socket, cbor.data(), size, deadline, &a.timedOut);
      }
      for (std::string& t : a.text) {
        ok = ok && receiveAll(w.socket, &size, sizeof size, deadline, &a.timedOut) && size < kLongestMessage;
        if (ok) {
          t.resize(size);
          ok = receiveAll(w.socket, t.data(), size, deadline, &a.timedOut);
        }
      }
      spoke = !ok;
      break;
    }
    a.stage = tag;
    stageStart = Clock::now();
  }
  if (ok) {
    try {
      a.line = Json::from_cbor(cbor);
      a.ok = true;
      return a;
    } catch (const std::exception&) {
      spoke = true;
    }
  }
  // A worker past its time is alive (and so not yet waited for): it is
  // stopped here. One that closed its socket has ended by itself.
  if (a.timedOut || spoke) ::kill(w.pid, SIGKILL);
  ::close(w.socket);
  const std::lock_guard<std::mutex> lock(gLoader.mutex);
  if (gLoader.owner == ::getpid() && gLoader.control >= 0) a.status = gLoader.reap(w.pid);
  return a;
}

}  // namespace

std::optional<Json> lineFromWorker(const std::string& path, std::size_t index, const BatchOptions& options) {
  const std::string asked = request(path, index, options);
  for (int attempt = 0;; ++attempt) {
    Worker w;
    bool kept = false;  // a worker kept from an earlier photo
    {
      const std::lock_guard<std::mutex> lock(gLoader.mutex);
      if (!gLoader.start()) return std::nullopt;
      if (!gLoader.idle.empty()) {
        w = gLoader.idle.back();
        gLoader.idle.pop_back();
        kept = true;
      } else {
        w = gLoader.fork();
      }
    }
    if (w.pid <= 0) return std::nullopt;  // no worker to be had: the line is made here
    Answer a = ask(w, asked);
    if (a.ok) {
      // Where this process's libraries print (the caller may have put its
      // own streams in place of stdout and stderr).
      FILE* streams[2] = {stdout, stderr};
      for (int i = 0; i < 2; ++i) {
        if (a.text[i].empty()) continue;
        std::fwrite(a.text[i].data(), 1, a.text[i].size(), streams[i]);
        std::fflush(streams[i]);
      }
      const std::lock_guard<std::mutex> lock(gLoader.mutex);
      if (gLoader.owner == ::getpid()) gLoader.idle.push_back(w);
      return std::move(a.line);
    }
    // A kept worker that ended before it heard of this photo (killed from
    // outside while it waited) says nothing about the photo: a new one tries.
    if (kept && !a.heard && !a.timedOut && attempt == 0) continue;
    // Stopped here at a deadline: the deadline is the reason, not the signal.
    const unsigned seconds = a.stage == kDecodeStage ? helperLimits().seconds : checkTimeLimit();
    return failedLine(path, a.stage, a.timedOut ? -1 : a.status, a.timedOut, seconds);
  }
}

unsigned checkTimeLimit() {
  const char* text = std::getenv("PHOTOLINE_CHECK_SECONDS");
  if (text != nullptr) {
    char* end = nullptr;
    const unsigned long v = std::strtoul(text, &end, 10);
    if (end != text && *end == '\0' && v >= 1 && v <= 86400) return static_cast<unsigned>(v);
  }
  return 600;
}

// ---- The loader and its workers -------------------------------------------

namespace {

// Only a worker listens, and it makes one photo's line at a time, one task after another.
StageListener gStageListener = nullptr;
int gStage = kStarting;

int gReplySocket = -1;  // a worker's socket to the process it serves
std::mutex gReplyMutex;

// A fault drill (PHOTOLINE_WORKER_FAULT=STAGE:WHAT:NAME): when STAGE
// ("decode" or a check's key) starts on a photo whose path holds NAME, the
// worker raises the signal WHAT (ABRT, SEGV, KILL, ...) or, for HANG, never
// finishes; for rehearsing what a batch does when a library fails.
struct Drill {
  int stage = kStarting;
  int signal = 0;  // 0: hang
  std::string name;
  bool set = false;
};
Drill gDrill;
std::string gPhotoPath;  // the photo being served

Drill readDrill() {
  Drill d;
  const char* text = std::getenv("PHOTOLINE_WORKER_FAULT");
  if (text == nullptr) return d;
  const std::string spec = text;
  const auto a = spec.find(':');
  const auto b = a == std::string::npos ? a : spec.find(':', a + 1);
  if (b == std::string::npos) return d;
  const std::string stage = spec.substr(0, a), what = spec.substr(a + 1, b - a - 1);
  d.name = spec.substr(b + 1);
  if (stage == "decode") {
    d.stage = kDecodeStage;
  } else {
    const auto& checks = batchChecks();
    for (std::size_t j = 0; j < checks.size(); ++j)
      if (stage == checks[j].key) d.stage = static_cast<int>(j);
    if (d.stage == kStarting) return d;
  }
  if (what != "HANG") {
    for (int sig = 1; sig < NSIG && d.signal == 0; ++sig) {
      const char* abbrev = sigabbrev_np(sig);
      if (abbrev != nullptr && what == abbrev) d.signal = sig;
    }
    if (d.signal == 0) return d;
  }
  d.set = true;
  return d;
}

void tellStage(int stage) {
  {
    const std::lock_guard<std::mutex> lock(gReplyMutex);
    const std::int32_t tag = stage;
    sendAll(gReplySocket, &tag, sizeof tag);
  }
  if (gDrill.set && stage == gDrill.stage && gPhotoPath.find(gDrill.name) != std::string::npos) {
    if (gDrill.signal != 0) {
      ::signal(gDrill.signal, SIG_DFL);
      ::raise(gDrill.signal);
    }
    for (;;) ::pause();
  }
}

// A worker: one photo after another until its socket closes.
// The threads of this process.
int threadCount() {
  int count = 0;
  if (DIR* tasks = ::opendir("/proc/self/task")) {
    while (const dirent* entry = ::readdir(tasks))
      if (entry->d_name[0] != '.') ++count;
    ::closedir(tasks);
  }
  return count;
}

// Everything a first photo's line loads (the OCR engine and its data, the
// models, OpenCV's own tables) is loaded once, here, on a small drawn photo
// with a product and a line of text: every worker forked from here starts
// with it instead of loading it again. Left out when it would leave a thread
// running (a process with threads is not forked).
void warmUp() {
  if (settingIs("PHOTOLINE_WORKER_WARM_UP", "0")) return;
  std::optional<TempFile> file = TempFile::create("photoline-warm-up-", ".png");
  if (!file) return;
  cv::Mat photo(240, 320, CV_8UC3, cv::Scalar(250, 250, 250));
  cv::rectangle(photo, {90, 50}, {230, 200}, cv::Scalar(40, 90, 200), cv::FILLED);
  cv::putText(photo, "SALE 50%", {20, 30}, cv::FONT_HERSHEY_SIMPLEX, 0.8, cv::Scalar(0, 0, 0), 2);
  std::vector<std::uint8_t> png;
  if (!cv::imencode(".png", photo, png) || !writeAll(file->fd(), png.data(), png.size()) || !file->closeFd()) return;
  // What the libraries print about the drawn photo goes nowhere, and
  // nothing of it is left in a buffer for the workers to write.
  const int savedOut = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
  const int savedErr = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
  const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (savedOut < 0 || savedErr < 0 || null < 0) {
    for (int fd : {savedOut, savedErr, null})
      if (fd >= 0) ::close(fd);
    return;
  }
  ::dup2(null, STDOUT_FILENO);
  ::dup2(null, STDERR_FILENO);
  ::close(null);
  try {
    lineOnThisThread(file->path(), 0, BatchOptions{});
  } catch (const std::exception&) {
  }
  std::fflush(stdout);
  std::fflush(stderr);
  std::cout.flush();
  std::cerr.flush();
  ::dup2(savedOut, STDOUT_FILENO);
  ::dup2(savedErr, STDERR_FILENO);
  ::close(savedOut);
  ::close(savedErr);
}

// What was written to a memory file since the last time, and empty it
// (at most 1 MB of it is kept).
std::string takeText(int fd) {
  std::string bytes;
  if (fd < 0) return bytes;
  const off_t size = ::lseek(fd, 0, SEEK_CUR);
  if (size > 0) {
    bytes.resize(static_cast<std::size_t>(std::min<off_t>(size, 1 << 20)));
    const ssize_t got = ::pread(fd, bytes.data(), bytes.size(), 0);
    bytes.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  }
  if (::ftruncate(fd, 0) == 0) ::lseek(fd, 0, SEEK_SET);
  return bytes;
}

// A worker: one photo after another, on the thread forked (which holds what
// the loader's warm-up made per thread), until its socket closes.
[[noreturn]] void serveWorker(int socket) {
  gInWorker = true;
  gReplySocket = socket;
  gDrill = readDrill();
  setStageListener(tellStage);
  limitHelperMemory();
  // Decoded photos come and go by the dozen: their buffers stay in the heap
  // for the next photo instead of being mapped and unmapped one by one (as
  // photoline check sets its own process).
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
  // One photo at a time, each on this thread: OpenCV runs every call here,
  // and what a library keeps per thread (the OCR engine) is made once.
  cv::setNumThreads(1);
  // What the libraries print on this photo (descriptors 1 and 2) is kept
  // to go back with its line.
  const int text[2] = {::memfd_create("photoline-out", MFD_CLOEXEC), ::memfd_create("photoline-err", MFD_CLOEXEC)};
  for (int i = 0; i < 2; ++i)
    if (text[i] >= 0) ::dup2(text[i], i == 0 ? STDOUT_FILENO : STDERR_FILENO);
  std::string cwd;
  std::uint64_t markId = 0;
  std::string markPath;
  std::shared_ptr<Photo> mark;
  for (;;) {
    std::uint32_t size = 0;
    if (!receiveAll(socket, &size, sizeof size) || size > kLongestMessage) _exit(kHelperDone);
    std::string body(size, '\0');
    if (!receiveAll(socket, body.data(), size)) _exit(kHelperDone);
    Reader in{body};
    std::uint64_t index = 0, wantedMark = 0;
    std::string path, dir;
    BatchOptions options;
    std::int32_t hasColor = 0, tolerance = 0;
    std::array<std::int32_t, 3> color{};
    if (!in.get(index) || !in.text(path) || !in.text(dir) || !in.text(options.watermark) || !in.get(wantedMark) ||
        !in.text(options.cutoutDir) || !in.get(hasColor) || !in.get(color[0]) || !in.get(color[1]) ||
        !in.get(color[2]) || !in.get(tolerance))
      _exit(kHelperFailed);
    gPhotoPath = path;
    if (dir != cwd && !dir.empty() && ::chdir(dir.c_str()) == 0) cwd = dir;
    if (hasColor != 0) options.backgroundColor = std::array<int, 3>{color[0], color[1], color[2]};
    options.backgroundTolerance = tolerance;
    // The batch's watermark, decoded once while the batch asks for the same one.
    if (!options.watermark.empty() && wantedMark != 0) {
      if (!mark || wantedMark != markId || options.watermark != markPath) {
        mark.reset();
        markId = wantedMark;
        markPath = options.watermark;
        BatchOptions load;
        load.watermark = options.watermark;
        enterStage(kDecodeStage);
        loadWatermark(load);
        mark = load.mark;
      }
      options.mark = mark;
    }
    enterStage(kStarting);
    for (int fd : text) takeText(fd);  // nothing left from before this photo
    Json line;
    try {
      line = lineOnThisThread(path, static_cast<std::size_t>(index), options);
    } catch (const std::exception& e) {
      line = errorLine(path, e.what());
    }
    // What the libraries printed goes back with the line, and the batch
    // prints it where it prints theirs in one process.
    std::fflush(stdout);
    std::fflush(stderr);
    std::cout.flush();
    std::cerr.flush();
    const std::vector<std::uint8_t> cbor = Json::to_cbor(line);
    std::string reply;
    putI32(reply, kLineTag);
    putU32(reply, static_cast<std::uint32_t>(cbor.size()));
    reply.append(reinterpret_cast<const char*>(cbor.data()), cbor.size());
    for (int fd : text) putText(reply, takeText(fd));
    const std::lock_guard<std::mutex> lock(gReplyMutex);
    if (!sendAll(socket, reply.data(), reply.size())) _exit(kHelperFailed);
  }
}

}  // namespace

void setStageListener(StageListener listener) { gStageListener = listener; }

int enterStage(int stage) {
  if (gStageListener == nullptr) return stage;
  const int was = gStage;
  gStage = stage;
  if (stage != was) gStageListener(stage);
  return was;
}

int checkWorkerMain(int, char** argv) {
  // A worker is the isolation: it decodes in its own process.
  ::setenv("PHOTOLINE_DECODE_IN_PROCESS", "1", 1);
  cv::setNumThreads(1);  // as in every worker: no thread pool to fork
  warmUp();
  // Only a process with one thread is forked (a lock another thread held
  // would stay locked in every worker): when the warm-up left one running,
  // the loader starts again without it.
  if (threadCount() != 1) {
    ::setenv("PHOTOLINE_WORKER_WARM_UP", "0", 1);
    ::execv("/proc/self/exe", argv);
    return kHelperFailed;
  }
  // Nothing a library prints may reach the control socket; descriptors 1 and
  // 2 of each worker are its caller's.
  ::signal(SIGPIPE, SIG_IGN);
  const int control = ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 3);
  if (control < 0) return kHelperFailed;
  const int null = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (null >= 0) ::dup2(null, STDIN_FILENO);
  const std::string keys = checkKeys();
  std::string hello;
  putText(hello, keys);
  if (!sendAll(control, hello.data(), hello.size())) return kHelperFailed;
  std::map<pid_t, int> ended;  // workers reaped before anyone asked
  for (;;) {
    char request = 0;
    int fds[2];
    if (!receiveWithFds(control, &request, 1, fds, 2)) break;
    if (request == 'F') {
      int ends[2];
      std::int32_t child = -1;
      if (fds[0] >= 0 && fds[1] >= 0 && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) == 0) {
        const pid_t made = ::fork();
        if (made == 0) {
          ::close(control);
          ::close(ends[0]);
          ::dup2(fds[0], STDOUT_FILENO);
          ::dup2(fds[1], STDERR_FILENO);
          ::close(fds[0]);
          ::close(fds[1]);
          serveWorker(ends[1]);
        }
        ::close(ends[1]);
        child = made > 0 ? made : -1;
        sendWithFds(control, &child, sizeof child, &ends[0], made > 0 ? 1 : 0);
        ::close(ends[0]);
      } else {
        sendAll(control, &child, sizeof child);
      }
      for (int fd : fds)
        if (fd >= 0) ::close(fd);
    } else if (request == 'W') {
      for (int fd : fds)
        if (fd >= 0) ::close(fd);
      std::int32_t worker = 0;
      if (!receiveAll(control, &worker, sizeof worker)) break;
      std::int32_t status = -1;
      const auto known = ended.find(worker);
      if (known != ended.end()) {
        status = known->second;
        ended.erase(known);
      } else {
        int s = 0;
        pid_t got;
        do {
          got = ::waitpid(worker, &s, 0);
        } while (got < 0 && errno == EINTR);
        if (got == worker) status = s;
      }
      sendAll(control, &status, sizeof status);
    } else {
      break;
    }
    // Workers that finished on their own (their caller let them go).
    int s = 0;
    pid_t got;
    while ((got = ::waitpid(-1, &s, WNOHANG)) > 0) ended[got] = s;
  }
  // The caller has ended: its workers' sockets are closed, so they finish too.
  int s = 0;
  while (::waitpid(-1, &s, 0) > 0 || errno == EINTR) {
  }
  return kHelperDone;
}

}  // namespace photoline::inspect
