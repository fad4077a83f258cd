/*
 * Shows a live progress line on standard error while a batch runs, and ends with a one-line
 * summary. The constructor points descriptors 1 and 2 at a log file or a pipe, so text printed by
 * libraries cannot break the line; a drain thread empties the pipe and either forwards the text or
 * counts it. JSON output passes through aroundStdout, which finds the running batch by a global
 * pointer and lifts the progress line out of the way. finish must put the descriptors back before
 * it stops the thread and prints; the destructor does this for a batch that was aborted.
 */
#include "screen.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <mutex>
#include <poll.h>
#include <thread>
#include <unistd.h>

#include "command.h"
#include "common/reasons.h"
#include "output.h"

namespace photoline::cli {

namespace {

using Clock = std::chrono::steady_clock;

// Continues after short writes and interrupted calls; on any other error the rest of the text is
// dropped without a report.
void writeAll(int fd, const char* p, std::size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return;
    }
    p += w;
    n -= static_cast<std::size_t>(w);
  }
}

void writeAll(int fd, const std::string& s) { writeAll(fd, s.data(), s.size()); }

// Minutes and hours are cut, not rounded: 125.9 gives "2 min 05 s" and 3725 gives "1 h 02 min".
std::string duration(double seconds) {
  char buf[32];
  if (seconds < 60) std::snprintf(buf, sizeof buf, "%.0f s", seconds);
  else if (seconds < 3600) std::snprintf(buf, sizeof buf, "%d min %02d s", static_cast<int>(seconds) / 60, static_cast<int>(seconds) % 60);
  else std::snprintf(buf, sizeof buf, "%d h %02d min", static_cast<int>(seconds) / 3600, static_cast<int>(seconds) / 60 % 60);
  return buf;
}

}  // namespace

struct BatchScreen::State {
  ScreenOptions options;
  std::size_t total = 0;
  std::size_t done = 0, unreadable = 0, failed = 0;
  Clock::time_point start = Clock::now(), lastDraw{};
  bool progress = false;      // the progress line is shown
  bool lineShown = false;     // it is on the terminal now
  bool stdoutSameTty = false; // JSON lines go to the same terminal
  bool finished = false;
  bool diverted = false;
  // The screen writes here directly, because descriptor 2 leads to the log or the pipe during the
  // batch.
  int terminal = -1;          // the real standard error
  int savedOut = -1, savedErr = -1;  // descriptors 1 and 2 as they were
  int logFd = -1;
  // The drain thread waits on both pipes. End of file alone would not do as a stop signal: a child
  // process that inherited descriptor 1 or 2 can keep the write end open.
  int pipeRead = -1, stopRead = -1, stopWrite = -1;
  // Changed by the drain thread without the mutex, so it may be read elsewhere only after the
  // join.
  std::size_t hiddenBytes = 0;
  bool passThrough = false;  // standard error is no terminal: the text goes there as it comes
  char lastByte = '\n';      // the last byte passed through
  std::string partial;  // --verbose: text after the last line end
  std::thread drain;
  // Guards the counts and the progress line too. Where gActiveMutex is also needed, that one is
  // taken first.
  std::mutex mutex;  // the terminal

  void clearLine() {
    if (lineShown) writeAll(terminal, "\r\033[K");
    lineShown = false;
  }
  // The caller holds the mutex. With 10 of 40 photos done in 5 s the rate is 2, the remaining 30
  // need 15 s, and the line reads "10/40 photos, 2.00/s, 15 s left". Before the first item is done
  // there is no rate to divide by, so only the count is shown.
  void drawLine() {
    if (!progress) return;
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0;
    char buf[200];
    int n = std::snprintf(buf, sizeof buf, "\r\033[K%zu/%zu %s", done, total, options.noun.c_str());
    if (done > 0 && rate > 0) {
      n += std::snprintf(buf + n, sizeof buf - n, ", %.2f/s, %s left", rate,
                         duration(static_cast<double>(total - done) / rate).c_str());
    }
    const std::size_t errors = unreadable + failed;
    if (errors > 0) std::snprintf(buf + n, sizeof buf - n, ", %zu with errors", errors);
    writeAll(terminal, buf);
    lineShown = true;
    lastDraw = Clock::now();
  }
  // --verbose: forward whole lines of the libraries' text, the progress line
  // cleared before and redrawn after.
  void forward(const char* p, std::size_t n, bool flushPartial) {
    // Only the drain thread touches this buffer, so it is filled before the lock is taken. After
    // "ab\ncd" the first three bytes go out and "cd" waits for its line end.
    partial.append(p, n);
    std::size_t end = partial.rfind('\n');
    if (flushPartial && !partial.empty()) {
      if (partial.back() != '\n') partial += '\n';
      end = partial.size() - 1;
    }
    if (end == std::string::npos) {
      // Text without a line end is held up to 4096 bytes, then broken by force so the buffer
      // cannot grow without limit.
      if (partial.size() < 4096) return;
      partial += '\n';
      end = partial.size() - 1;
    }
    const std::lock_guard<std::mutex> lock(mutex);
    const bool redraw = lineShown;
    clearLine();
    writeAll(terminal, partial.data(), end + 1);
    partial.erase(0, end + 1);
    if (redraw) drawLine();
  }
  void drainLoop() {
    char buf[8192];
    for (;;) {
      pollfd fds[2] = {{pipeRead, POLLIN, 0}, {stopRead, POLLIN, 0}};
      if (::poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      const bool stopping = (fds[1].revents & POLLIN) != 0;
      // A hang-up is read as well, since bytes may remain in the pipe after its last writer has
      // closed it.
      if (fds[0].revents & (POLLIN | POLLHUP)) {
        const ssize_t n = ::read(pipeRead, buf, sizeof buf);
        if (n > 0) {
          take(buf, static_cast<std::size_t>(n));
          // The stop byte is never read, so it still shows in the next poll, once the pipe is
          // empty.
          continue;  // read everything there is before stopping
        }
      }
      if (stopping) break;
      if (fds[0].revents & (POLLERR | POLLNVAL)) break;
    }
    if (options.verbose) forward("", 0, true);
  }
  void take(const char* p, std::size_t n) {
    if (passThrough) {
      writeAll(terminal, p, n);
      lastByte = p[n - 1];
    } else if (options.verbose) {
      forward(p, n, false);
    } else {
      hiddenBytes += n;
    }
  }
};

namespace {

bool onTerminalNow(const BatchScreen::State& s);

// "2 photos", "1 photo".
std::string counted(std::size_t n, const std::string& plural) {
  // Only a final "s" is dropped, so the word passed in must be a plural formed that way.
  std::string noun = plural;
  if (n == 1 && noun.size() > 1 && noun.back() == 's') noun.pop_back();
  return std::to_string(n) + " " + noun;
}

}  // namespace

// The done count includes the unreadable and failed items. The counts and the extra text are never
// shortened; only the parts after them are left out for width.
std::string summaryLine(const ScreenOptions& options, std::size_t done, std::size_t unreadable, std::size_t failed,
                        const std::string& extra, double seconds, bool textHidden) {
  std::string line = "photoline " + options.command + ": " + counted(done, options.noun) + extra;
  if (unreadable > 0) line += ", " + std::to_string(unreadable) + " unreadable";
  if (failed > 0) line += ", " + counted(failed, options.failedWords);
  char timing[96];
  std::snprintf(timing, sizeof timing, ", %.1f s", seconds);
  char rate[64];
  std::snprintf(rate, sizeof rate, ", %.2f/s", seconds > 0 ? static_cast<double>(done) / seconds : 0.0);
  // The line fits 100 columns: the hint, the rate and the time go first when it would not.
  constexpr std::size_t kColumns = 100;
  if (line.size() + std::strlen(timing) <= kColumns) line += timing;
  if (line.size() + std::strlen(rate) <= kColumns) line += rate;
  const std::string hint = " (library text hidden: see --log, --verbose)";
  if (textHidden && line.size() + hint.size() <= kColumns) line += hint;
  return line;
}

namespace {
std::mutex gActiveMutex;
BatchScreen::State* gActive = nullptr;
}  // namespace

BatchScreen::BatchScreen(const ScreenOptions& options, std::size_t total) : state_(std::make_unique<State>()) {
  State& s = *state_;
  s.options = options;
  s.total = total;
  // Text buffered before the batch must leave now, or it would end up in the log or the pipe.
  std::fflush(stdout);
  std::fflush(stderr);
  std::cout.flush();
  std::cerr.flush();
  s.terminal = ::dup(STDERR_FILENO);
  if (s.terminal < 0) s.terminal = STDERR_FILENO;
  ::fcntl(s.terminal, F_SETFD, FD_CLOEXEC);
  const bool onTerminal = ::isatty(s.terminal) == 1;
  s.progress = onTerminal && !options.quiet;
  s.stdoutSameTty = ::isatty(jsonOutputFd()) == 1;

  int sink = -1;  // where descriptors 1 and 2 point while the batch runs
  if (!options.logPath.empty()) {
    // A log takes the text straight from the descriptors: no pipe or thread is made, nothing is
    // counted as hidden, and an existing file is emptied.
    s.logFd = ::open(options.logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (s.logFd < 0) {
      // Saved first because close may change errno. The destructor does not run when a constructor
      // throws, so the descriptor is closed here.
      const int error = errno;
      if (s.terminal != STDERR_FILENO) ::close(s.terminal);
      throw InputError("cannot write " + options.logPath + ": " + reasonForErrno(error));
    }
    sink = s.logFd;
  } else {
    // Through a pipe in every other case: with --verbose forwarded in whole
    // lines, otherwise dropped, whether standard error is a terminal or not.
    s.passThrough = false;
    int fds[2], stop[2];
    // If either pipe cannot be made, sink stays -1 and the batch runs with its descriptors
    // undiverted.
    if (::pipe2(fds, O_CLOEXEC) == 0) {
      if (::pipe2(stop, O_CLOEXEC) == 0) {
        s.pipeRead = fds[0];
        sink = fds[1];
        s.stopRead = stop[0];
        s.stopWrite = stop[1];
      } else {
        ::close(fds[0]);
        ::close(fds[1]);
      }
    }
  }
  if (sink >= 0) {
    s.savedOut = ::dup(STDOUT_FILENO);
    s.savedErr = ::dup(STDERR_FILENO);
    ::fcntl(s.savedOut, F_SETFD, FD_CLOEXEC);
    ::fcntl(s.savedErr, F_SETFD, FD_CLOEXEC);
    ::dup2(sink, STDOUT_FILENO);
    ::dup2(sink, STDERR_FILENO);
    s.diverted = true;
    if (s.pipeRead >= 0) {
      ::close(sink);  // descriptors 1 and 2 hold the pipe now
      s.drain = std::thread([&s] { s.drainLoop(); });
    }
  }
  {
    const std::lock_guard<std::mutex> lock(gActiveMutex);
    gActive = &s;
  }
  // The drain thread may already be forwarding text, so even the first drawing needs the lock.
  const std::lock_guard<std::mutex> lock(s.mutex);
  s.drawLine();
}

void BatchScreen::itemDone(bool unreadable, bool failedStep) {
  State& s = *state_;
  const std::lock_guard<std::mutex> lock(s.mutex);
  ++s.done;
  // An item counts once: unreadable wins over a failed step.
  if (unreadable) ++s.unreadable;
  else if (failedStep) ++s.failed;
  // Redrawn at most ten times a second, and always for the last item.
  if (s.done == s.total || Clock::now() - s.lastDraw > std::chrono::milliseconds(100)) s.drawLine();
}

void BatchScreen::finish(const std::string& extra) {
  State& s = *state_;
  if (s.finished) return;
  s.finished = true;
  {
    // aroundStdout holds this lock for its whole write, so once it is obtained here no JSON writer
    // is still using this State.
    const std::lock_guard<std::mutex> lock(gActiveMutex);
    gActive = nullptr;
  }
  // Flushed while the descriptors are still diverted, so buffered library text follows the rest
  // instead of reaching the real outputs.
  std::fflush(stdout);
  std::fflush(stderr);
  std::cout.flush();
  std::cerr.flush();
  if (s.diverted) {
    ::dup2(s.savedOut, STDOUT_FILENO);
    ::dup2(s.savedErr, STDERR_FILENO);
    ::close(s.savedOut);
    ::close(s.savedErr);
  }
  // The join must come before the mutex is taken below: the thread may need that mutex to forward
  // its last lines, and would otherwise wait forever.
  if (s.drain.joinable()) {
    writeAll(s.stopWrite, "x", 1);
    s.drain.join();
  }
  for (int fd : {s.pipeRead, s.stopRead, s.stopWrite, s.logFd})
    if (fd >= 0) ::close(fd);
  s.pipeRead = s.stopRead = s.stopWrite = s.logFd = -1;

  const std::lock_guard<std::mutex> lock(s.mutex);
  s.clearLine();
  if (s.lastByte != '\n') writeAll(s.terminal, "\n");
  if (!s.options.quiet) {
    const double seconds = std::chrono::duration<double>(Clock::now() - s.start).count();
    const std::string line =
        summaryLine(s.options, s.done, s.unreadable, s.failed, extra, seconds, s.hiddenBytes > 0 && onTerminalNow(s));
    writeAll(s.terminal, line + "\n");
    const std::size_t skipped = s.options.skipped.size();
    if (skipped > 0) {
      if (s.options.verbose) {
        for (const auto& file : s.options.skipped)
          writeAll(s.terminal, "photoline " + s.options.command + ": skipped " + file + ": not a photo photoline reads\n");
      }
      writeAll(s.terminal, "photoline " + s.options.command + ": " + std::to_string(skipped) +
                               (skipped == 1 ? " file" : " files") + " skipped: not photos photoline reads" +
                               (s.options.verbose ? "" : "; --verbose lists them") + "\n");
    }
  }
  if (s.terminal != STDERR_FILENO) ::close(s.terminal);
  s.terminal = STDERR_FILENO;
}

namespace {
bool onTerminalNow(const BatchScreen::State& s) { return ::isatty(s.terminal) == 1; }
}  // namespace

BatchScreen::~BatchScreen() {
  if (!state_->finished) {
    state_->options.quiet = true;  // an aborted batch: restore the descriptors, no summary
    finish();
  }
}

// The callback runs under gActiveMutex even when no batch is active, so it must not call
// aroundStdout again or create or finish a BatchScreen: the mutex is not recursive.
void aroundStdout(const std::function<void()>& write) {
  const std::lock_guard<std::mutex> active(gActiveMutex);
  if (gActive == nullptr || !gActive->stdoutSameTty) {
    write();
    return;
  }
  const std::lock_guard<std::mutex> lock(gActive->mutex);
  const bool redraw = gActive->lineShown;
  gActive->clearLine();
  write();
  if (redraw) gActive->drawLine();
}

}  // namespace photoline::cli
