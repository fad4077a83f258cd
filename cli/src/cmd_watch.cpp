// photoline watch: a hot folder. Photos that arrive in INTAKE are checked
// once each, their lines appended to OUTDIR/checks.jsonl and the photos filed
// under OUTDIR (the HotFolder library does the work; this is the screen, the
// log and the options).
#if defined(PHOTOLINE_HAS_HotFolder) && defined(PHOTOLINE_HAS_RuleBook)
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <memory>
#include <optional>

#include "HotFolder/HotFolder.h"
#include "common/cpus.h"
#include "cli.h"
#include "commands.h"

namespace photoline::cli {
namespace {

// write may take only part of the text, so the loop advances by what was taken and retries when a
// signal interrupts it. Any other error drops the rest silently, so a closed terminal or a full
// disk costs a message but does not stop the watch.
void writeAll(int fd, const std::string& text) {
  const char* p = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
}

// localtime_r fills a local tm instead of the buffer localtime shares between threads. The result
// is 19 characters long, such as 2001-02-03 04:05:06, which fits the buffer with room to spare.
std::string now() {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  ::localtime_r(&t, &tm);
  char buffer[32];
  std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S", &tm);
  return buffer;
}

// Chooses the unit by size: 42.31 gives "42.3 s", 125 gives "2 min 05 s", and 28931.2 gives "8 h
// 02 min" (28931 / 3600 = 8, and 28931 / 60 = 482, which leaves 2 after whole hours). Above a
// minute the fraction is cut off, not rounded.
std::string duration(double seconds) {
  char buffer[48];
  const long s = static_cast<long>(seconds);
  if (seconds < 60) std::snprintf(buffer, sizeof buffer, "%.1f s", seconds);
  else if (seconds < 3600) std::snprintf(buffer, sizeof buffer, "%ld min %02ld s", s / 60, s % 60);
  else std::snprintf(buffer, sizeof buffer, "%ld h %02ld min", s / 3600, s / 60 % 60);
  return buffer;
}

// The watch's screen: a status line redrawn in place on a terminal; the
// libraries' text and the watch's messages in the log (--log, reopened on
// SIGHUP), hidden on a terminal without one, on standard error otherwise.
class WatchScreen {
 public:
  WatchScreen(std::string logPath, bool verbose, bool quiet) : logPath_(std::move(logPath)), quiet_(quiet) {
    // Standard error is copied before anything is diverted, as the copy is the only way left to
    // reach the terminal afterwards. The 3 keeps the copy clear of descriptors 0 to 2, which
    // divertTo overwrites.
    terminal_ = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    // If the copy failed, tty_ stays false and no status line is ever drawn.
    tty_ = terminal_ >= 0 && ::isatty(terminal_);
    if (!logPath_.empty()) {
      logFd_ = openLog();
      if (logFd_ < 0) throw InputError("cannot write " + logPath_ + ": " + std::strerror(errno));
      divertTo(logFd_);
    } else if (!verbose) {
      // If /dev/null cannot be opened, the streams stay as they are. Once diverted, descriptors 1
      // and 2 hold their own references, so the one opened here can be closed at once.
      const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
      if (null >= 0) {
        divertTo(null);
        ::close(null);
      }
    }
  }
  // The order matters: the status line is erased and the streams are led back while terminal_ is
  // still open, and only then are the descriptors closed.
  ~WatchScreen() {
    clearLine();
    if (terminal_ >= 0 && diverted_) divertTo(terminal_);
    if (logFd_ >= 0) ::close(logFd_);
    if (terminal_ >= 0) ::close(terminal_);
  }
  // The object owns descriptors that its destructor closes, so a copy would close them twice.
  WatchScreen(const WatchScreen&) = delete;
  WatchScreen& operator=(const WatchScreen&) = delete;

  // With a log, the message goes there and the status line on the terminal is left alone. Without
  // one, the status line is erased, the message takes its place and the status is drawn again
  // below it. The lock covers all three steps, so text from another thread cannot land between
  // them.
  void say(const std::string& message) {
    const std::lock_guard<std::mutex> lock(mutex_);
    const std::string line = now() + " photoline watch: " + message + "\n";
    if (logFd_ >= 0) {
      writeAll(logFd_, line);
      return;
    }
    clearLineLocked();
    writeAll(terminal_, line);
    drawLocked();
  }
  // A pause wins over everything else. Otherwise 3 waiting and 1 in progress read "working", and
  // the word is "waiting" only when both counts are zero. snprintf cuts the text at the buffer's
  // end rather than overrunning it.
  void status(const hot_folder::WatchStatus& s) {
    const std::lock_guard<std::mutex> lock(mutex_);
    char buffer[160];
    std::snprintf(buffer, sizeof buffer, "%s: %zu waiting, %zu in progress, %zu done today, %zu failed today",
                  s.paused ? "paused" : (s.waiting + s.inProgress > 0 ? "working" : "waiting"), s.waiting,
                  s.inProgress, s.doneToday, s.failedToday);
    // Kept, not just drawn, so that say can restore the line after a message.
    status_ = buffer;
    drawLocked();
  }
  // Does nothing without a log. The new file is put under the old descriptor number, so logFd_
  // stays valid for say and summary.
  void reopen() {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (logFd_ < 0) return;
    // The new file is opened before the old one is given up, so a failure here loses nothing.
    const int fd = openLog();
    if (fd < 0) return;  // the old log goes on
    ::dup2(fd, logFd_);
    ::close(fd);
    // Descriptors 1 and 2 are separate references that still point at the old file, so they have
    // to be diverted again.
    divertTo(logFd_);
    writeAll(logFd_, now() + " photoline watch: log reopened\n");
  }
  // The log gets the text with a time even under --quiet, which silences only the terminal. The
  // status line is not drawn again, as this is meant to be the last text.
  void summary(const std::string& text) {
    const std::lock_guard<std::mutex> lock(mutex_);
    clearLineLocked();
    if (logFd_ >= 0) writeAll(logFd_, now() + " " + text + "\n");
    if (!quiet_) writeAll(terminal_, text + "\n");
  }

 private:
  // O_APPEND puts each write at the current end of the file, so messages and library output do not
  // overwrite each other or an earlier run's log. O_CREAT lets reopen start a new file after the
  // old one was renamed.
  int openLog() const { return ::open(logPath_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644); }
  // Standard output and standard error move together. diverted_ turns false again only when the
  // target is the saved terminal, which tells the destructor whether anything needs restoring.
  void divertTo(int fd) {
    ::dup2(fd, STDOUT_FILENO);
    ::dup2(fd, STDERR_FILENO);
    diverted_ = fd != terminal_;
  }
  void clearLine() {
    const std::lock_guard<std::mutex> lock(mutex_);
    clearLineLocked();
  }
  // The methods ending in Locked expect the caller to hold mutex_. std::mutex is not recursive, so
  // calling clearLine from say or summary would lock it a second time and hang.
  void clearLineLocked() {
    // Goes back to the first column and erases to the end of the line. shown_ keeps these control
    // characters out of output where no status line was drawn.
    if (shown_) writeAll(terminal_, "\r\033[K");
    shown_ = false;
  }
  void drawLocked() {
    if (!tty_ || quiet_ || status_.empty()) return;
    writeAll(terminal_, "\r\033[K" + status_);
    shown_ = true;
  }
  std::string logPath_;
  bool quiet_ = false;
  int terminal_ = -1, logFd_ = -1;
  bool tty_ = false, shown_ = false, diverted_ = false;
  std::string status_;
  // Guards status_, shown_ and the writes to both the log and the terminal, since messages, status
  // updates and a reopen may overlap.
  std::mutex mutex_;
};

// Turns the options into WatchOptions, runs the watch to its end, then reports it twice: as text
// through the screen and as JSON.
int runWatch(const Args& args) {
  hot_folder::WatchOptions watch;
  watch.intake = args.positional[0];
  const auto out = args.value("out");
  if (!out || out->empty()) throw UsageError("-o OUTDIR is required");
  watch.outDir = *out;
  watch.recursive = args.flag("recursive");
  watch.keep = args.flag("keep");
  watch.exitWhenIdle = args.flag("once");
  const unsigned cores = photoline::usableCpus();
  // The number of cores is only the fallback, and intValue returns a fallback without testing it
  // against 1..1024.
  watch.jobs = static_cast<unsigned>(args.intValue("jobs", static_cast<int>(cores), 1, 1024));
  // The option counts in units of 1 MiB and the shift by 20 makes bytes: the default 64 becomes
  // 67108864. The cast to 64 bits has to come before the shift, as the upper limit of 1048576
  // would overflow an int.
  watch.minFreeBytes = static_cast<std::uint64_t>(args.intValue("min-free", 64, 0, 1 << 20)) << 20;
  BatchOptions& options = watch.checkOptions;
  if (const auto mark = args.value("mark")) {
    if (mark->empty()) throw UsageError("--mark needs a file");
    options.watermark = *mark;
  }
  // Stays null without --profile, and the exit code below depends on that.
  std::shared_ptr<const verdict::Profile> profile;
  if (const auto name = args.value("profile")) {
    profile = std::make_shared<const verdict::Profile>(loadProfileOption(*name));
    applyProfileOptions(*profile, options);
  }
  watch.profile = profile;
  if (args.flag("prepare")) {
    prepare::PrepareOptions p;
    if (profile) {
      const verdict::CheckOptions& o = profile->options;
      // A zero in the profile means not set, so the default that PrepareOptions came with is kept
      // for that field.
      if (o.prepareSize != 0) p.size = o.prepareSize;
      if (o.prepareFill != 0) p.fill = o.prepareFill;
      if (o.prepareQuality != 0) p.quality = o.prepareQuality;
    }
    watch.prepare = p;
  }
  watch.report = args.flag("report");  // the hot folder is built with the report library
  // Tested before the screen is built, so a contradictory call opens no log and diverts no stream.
  if (args.flag("verbose") && args.flag("quiet")) throw UsageError("--verbose and --quiet exclude each other");
  WatchScreen screen(args.value("log").value_or(""), args.flag("verbose"), args.flag("quiet"));
  // The three callbacks hold the screen by reference, so it has to outlive the watchFolder call.
  // It is declared after watch and is therefore destroyed first, which means the callbacks must
  // not be called once this function is leaving.
  watch.say = [&screen](const std::string& message) { screen.say(message); };
  watch.status = [&screen](const hot_folder::WatchStatus& s) { screen.status(s); };
  watch.reopenLog = [&screen] { screen.reopen(); };

  const hot_folder::WatchSummary summary = hot_folder::watchFolder(watch);
  if (!summary.ok) throw InputError(summary.error);
  // The total is the sum of the three outcomes, for instance 180 + 30 + 2 = 212. Recovered photos
  // are not added, as they are already among those.
  std::string text = "photoline watch: " + std::to_string(summary.passed + summary.failed + summary.unreadable) +
                     " photos filed, " + std::to_string(summary.passed) + " passed, " +
                     std::to_string(summary.failed) + " failed, " + std::to_string(summary.unreadable) +
                     " unreadable";
  if (summary.recovered > 0) text += " (" + std::to_string(summary.recovered) + " left half done by an earlier run)";
  screen.summary(text + ", " + duration(summary.seconds));
  emit(Json{{"outDir", watch.outDir},
            {"passed", summary.passed},
            {"failed", summary.failed},
            {"unreadable", summary.unreadable},
            {"recovered", summary.recovered},
            {"seconds", summary.seconds}});
  // --once is a batch: its exit code says what check's would.
  if (watch.exitWhenIdle && summary.unreadable > 0) return kExitInputError;
  // Unreadable photos are tested first, so a run with both kinds returns kExitInputError. Without
  // a profile, failed checks leave the exit code at kExitOk even with --once.
  if (watch.exitWhenIdle && profile && summary.failed > 0) return kExitRulesFailed;
  return kExitOk;
}

}  // namespace

Command watchCommand() {
  return {"watch",
          "INTAKE -o OUTDIR [options]",
          "a hot folder: check each photo that arrives in INTAKE once, file it under OUTDIR, through restarts",
          {{"out", true, 'o', "OUTDIR", "where the lines (checks.jsonl), the journal and the filed photos go "
                                        "(passed/, failed/, unreadable/); one watch per OUTDIR"},
           {"recursive", false, 'r', "", "photos in the folders below INTAKE too, filed under their relative path"},
           {"keep", false, 0, "", "copy the photos into OUTDIR and leave INTAKE as it is (default: move them)"},
           {"jobs", true, 'j', "N", "photos checked at once, 1..1024; default: the number of cores"},
           {"profile", true, 0, "NAME|FILE", "add a verdict by a rule profile: passed/ or failed/ by it"},
           {"mark", true, 0, "WATERMARK", "also look for this watermark (the watermark key)"},
           {"prepare", false, 0, "", "also make the catalogue-ready file of every readable photo in "
                                     "OUTDIR/prepared/ (the profile's prepare settings, else prepare's defaults)"},
           {"report", false, 0, "", "keep the batch report OUTDIR/report/ current (rebuilt at most every 5 s)"},
           {"once", false, 0, "", "take what INTAKE holds, file it and stop (no waiting for more)"},
           {"min-free", true, 0, "MB", "take no photo while OUTDIR has less free space, 0..1048576; default 64"},
           {"log", true, 0, "FILE", "the watch's messages and what the libraries print, appended to FILE "
                                    "(reopened on SIGHUP)"},
           {"verbose", false, 'v', "", "show what the libraries print on standard error, as it comes"},
           {"quiet", false, 'q', "", "no status line and no summary"}},
          1,
          1,
          runWatch,
          {{"outDir", "string", "OUTDIR as given"},
           {"passed", "integer", "photos this run filed under passed/"},
           {"failed", "integer", "photos this run filed under failed/"},
           {"unreadable", "integer", "photos this run filed under unreadable/"},
           {"recovered", "integer", "of those, photos an earlier run had left half done"},
           {"seconds", "number", "how long the watch ran"}},
          "A photo is taken once it is complete: moved into INTAKE, or closed after writing and no longer open "
          "for writing anywhere; temporary names (dot-files, names ending in ~, .part, .partial, .tmp, .temp, "
          ".crdownload, .download, .filepart) are left alone, and photos already in INTAKE at start are taken "
          "too. Each photo's line (the line photoline check gives it with the same options) is appended to "
          "OUTDIR/checks.jsonl and the photo moved (--keep: copied) to OUTDIR/passed/, failed/ (a check failed, "
          "or the profile's rules) or unreadable/ under its relative path. A journal in OUTDIR (OUTDIR/journal) "
          "records each photo's steps, so that after a crash or kill -9 a restart finishes what was half done "
          "and checks or files no photo twice. A symbolic link in INTAKE is never followed: it is filed under "
          "unreadable/ as a link. While OUTDIR has less than --min-free space, or a write fails for want of "
          "space, no photo is taken (the log says so) until there is room again.\n\n"
          "SIGTERM and SIGINT finish the photos in progress and stop; SIGHUP reopens the log. On a terminal, "
          "standard error shows a status line (waiting, in progress, done today, failed today); otherwise only "
          "the summary when the watch stops, and the watch's messages (a pause, a stop) when there is no --log. What the "
          "libraries print goes to --log FILE, to standard error with --verbose, and nowhere otherwise. Exit codes: 0 "
          "stopped by a signal; with --once 0 every photo read, 1 a photo was unreadable, 3 (with --profile) a photo "
          "failed its rules; 1 the watch could not start (another watch holds OUTDIR).",
          "  $ photoline watch /srv/intake -o /srv/checked --profile marketplace-main -j 4 --log watch.log\n"
          "  photoline watch: 212 photos filed, 180 passed, 30 failed, 2 unreadable, 8 h 02 min\n"
          "  {\"outDir\": \"/srv/checked\", \"passed\": 180, \"failed\": 30, \"unreadable\": 2, \"recovered\": 0, "
          "\"seconds\": 28931.2}"};
}

// Stands inside the #if at the top, so a build without HotFolder or RuleBook has no watch command
// at all.
const CommandRegistration kWatchCommand{25, watchCommand};

}  // namespace photoline::cli
#endif
