#include "output.h"

#include <cstdio>
#include <iostream>
#include <mutex>
#include <unistd.h>

#include "screen.h"

namespace photoline::cli {
namespace {
int gJsonFd = STDOUT_FILENO;
std::mutex gJsonMutex;
}  // namespace

void divertStandardOutput() {
  std::fflush(stdout);
  std::cout.flush();
  const int saved = dup(STDOUT_FILENO);
  if (saved < 0) return;  // keep writing JSON to descriptor 1
  if (dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
    close(saved);
    return;
  }
  gJsonFd = saved;
}

void writeJsonLine(const std::string& line) {
  const std::lock_guard<std::mutex> lock(gJsonMutex);
  // Flush what libraries printed first, so the two streams interleave sensibly.
  std::fflush(stdout);
  std::cout.flush();
  std::string text = line + "\n";
  aroundStdout([&] {
    const char* p = text.data();
    std::size_t left = text.size();
    while (left > 0) {
      const ssize_t n = write(gJsonFd, p, left);
      if (n < 0) {
        if (errno == EINTR) continue;
        return;
      }
      p += n;
      left -= static_cast<std::size_t>(n);
    }
  });
}

int jsonOutputFd() { return gJsonFd; }

}  // namespace photoline::cli

namespace photoline::cli {
void writeStdout(const std::string& text) {
  if (!text.empty() && text.back() == '\n') writeJsonLine(text.substr(0, text.size() - 1));
  else writeJsonLine(text);
}
}  // namespace photoline::cli
