#include "output.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <mutex>
#include <unistd.h>

#include "command.h"
#include "screen.h"

namespace photoline::cli {
namespace {
int gJsonFd = STDOUT_FILENO;
std::mutex gJsonMutex;
std::atomic<int> gOutputError{0};  // errno of the first lost write to standard output

void noteOutputError(int error) {
  int none = 0;
  gOutputError.compare_exchange_strong(none, error != 0 ? error : EIO);
}

// Put /dev/null on a standard descriptor that is closed; true when it was.
bool reopenIfClosed(int fd) {
  if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF) return false;
  const int null = open("/dev/null", O_RDWR);
  if (null >= 0 && null != fd) {
    dup2(null, fd);
    close(null);
  }
  return true;
}
}  // namespace

void divertStandardOutput() {
  reopenIfClosed(STDIN_FILENO);
  if (reopenIfClosed(STDOUT_FILENO)) noteOutputError(EBADF);
  reopenIfClosed(STDERR_FILENO);
  std::fflush(stdout);
  std::cout.flush();
  const int saved = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
  if (saved < 0) return;  // keep writing JSON to descriptor 1
  if (dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
    close(saved);
    return;
  }
  gJsonFd = saved;
}

bool writeJsonLine(const std::string& line) {
  const std::lock_guard<std::mutex> lock(gJsonMutex);
  // Flush what libraries printed first, so the two streams interleave sensibly.
  std::fflush(stdout);
  std::cout.flush();
  if (gOutputError != 0) return false;  // after a lost line, later ones would mislead
  std::string text = line + "\n";
  bool written = true;
  aroundStdout([&] {
    const char* p = text.data();
    std::size_t left = text.size();
    while (left > 0) {
      const ssize_t n = write(gJsonFd, p, left);
      if (n < 0) {
        if (errno == EINTR) continue;
        noteOutputError(errno);
        written = false;
        return;
      }
      p += n;
      left -= static_cast<std::size_t>(n);
    }
  });
  return written;
}

bool standardOutputFailed() { return gOutputError != 0; }

int finishStandardOutput(int exitCode) {
  {
    const std::lock_guard<std::mutex> lock(gJsonMutex);
    // Some filesystems report a failed write only when the file is closed.
    if (close(gJsonFd) != 0 && errno != EINTR) noteOutputError(errno);
    gJsonFd = -1;
  }
  if (gOutputError == 0) return exitCode;
  std::fprintf(stderr, "photoline: cannot write standard output: %s\n", std::strerror(gOutputError));
  return 1;
}

int jsonOutputFd() { return gJsonFd; }

int withStandardOutput(const std::function<int()>& command) {
  divertStandardOutput();
  if (standardOutputFailed()) return finishStandardOutput(kExitInputError);
  return finishStandardOutput(command());
}

}  // namespace photoline::cli

namespace photoline::cli {
void writeStdout(const std::string& text) {
  if (!text.empty() && text.back() == '\n') writeJsonLine(text.substr(0, text.size() - 1));
  else writeJsonLine(text);
}
}  // namespace photoline::cli
