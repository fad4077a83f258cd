// Whole messages over a socket, with a deadline for reading.
#include "common/socket_io.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace photoline {

// send may take only part of the data, so the rest is offered again. MSG_NOSIGNAL turns a closed
// peer into a false return instead of a SIGPIPE that could end the process.
bool sendAll(int fd, const void* data, std::size_t count) {
  const auto* bytes = static_cast<const char*>(data);
  while (count > 0) {
    const ssize_t sent = ::send(fd, bytes, count, MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return false;
    bytes += sent;
    count -= static_cast<std::size_t>(sent);
  }
  return true;
}

// The deadline covers the whole message, not each piece. timedOut is only ever set to true, so the
// caller must clear it first.
bool receiveAll(int fd, void* out, std::size_t count, std::chrono::steady_clock::time_point deadline,
                bool* timedOut) {
  auto* bytes = static_cast<char*>(out);
  while (count > 0) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) {
      if (timedOut != nullptr) *timedOut = true;
      return false;
    }
    pollfd p{fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(std::min<long long>(left, 1 << 30)));
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return false;
    // The next turn's clock check decides whether time is really up.
    if (ready == 0) continue;
    const ssize_t got = ::recv(fd, bytes, count, 0);
    if (got < 0 && errno == EINTR) continue;
    // Zero means the peer closed before the whole message arrived.
    if (got <= 0) return false;
    bytes += got;
    count -= static_cast<std::size_t>(got);
  }
  return true;
}

// SIGKILL gives "SIGKILL", and a number without a name gives text such as "signal 40".
std::string signalName(int signal) {
  const char* name = sigabbrev_np(signal);
  return name != nullptr ? "SIG" + std::string(name) : "signal " + std::to_string(signal);
}

}  // namespace photoline
