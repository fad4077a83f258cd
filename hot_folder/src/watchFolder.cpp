// photoline::hot_folder::watchFolder: the watch loop. One thread (the
// caller's) owns the journal, checks.jsonl and the filing; worker threads
// only check (and prepare) photos. Each photo goes
//   taken (T) -> checked (C: its line and its place, synced) -> line appended
//   to checks.jsonl (synced) -> moved or copied -> filed (F),
// and a restart finishes a photo from the last step its journal shows: a
// photo with a C record is never checked again, one without is checked (its
// earlier check never finished).
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/signalfd.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <deque>
#include <memory>
#include <mutex>
#include <queue>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "common/folders.h"
#include "common/paths.h"
#include "hot_folder.h"

namespace photoline::hot_folder {
namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

std::string errorText(int error) { return std::strerror(error ? error : EIO); }

bool isSpaceError(int error) { return error == ENOSPC || error == EDQUOT; }

std::int64_t localMidnight() {
  const std::time_t now = std::time(nullptr);
  std::tm t{};
  ::localtime_r(&now, &t);
  t.tm_hour = t.tm_min = t.tm_sec = 0;
  t.tm_isdst = -1;
  return static_cast<std::int64_t>(std::mktime(&t));
}

std::string realFolder(const std::string& path) {
  char buffer[PATH_MAX];
  return ::realpath(path.c_str(), buffer) ? std::string(buffer) : std::string();
}

bool endsWithJpeg(const std::string& name) {
  std::string lower = name;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  auto ends = [&](const char* tail) {
    const std::size_t n = std::strlen(tail);
    return lower.size() >= n && lower.compare(lower.size() - n, n, tail) == 0;
  };
  return ends(".jpg") || ends(".jpeg");
}

// A photo on its way: handed to a worker, then filed by the main thread.
struct Work {
  JournalEntry entry;
  PhotoResult result;
  std::string path;          // in the intake, as the line names it
  bool link = false;         // a symbolic link: not followed, not checked
  bool recovered = false;    // left half done by an earlier run
  std::string preparedScratch;  // the prepared file, until it is filed
  std::string prepareMessage;   // why no prepared file was made
};

// The worker threads: each takes a photo, checks (and prepares) it and hands it back.
class Workers {
 public:
  Workers(unsigned jobs, int wakeFd, std::function<void(Work&)> body) : wakeFd_(wakeFd), body_(std::move(body)) {
    for (unsigned i = 0; i < jobs; ++i) threads_.emplace_back([this] { loop(); });
  }
  ~Workers() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      quit_ = true;
    }
    wanted_.notify_all();
    for (auto& t : threads_) t.join();
  }
  void submit(std::unique_ptr<Work> work) {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      todo_.push_back(std::move(work));
    }
    wanted_.notify_one();
  }
  // Photos checked since the last call, in the order they were finished.
  std::vector<std::unique_ptr<Work>> finished() {
    const std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::unique_ptr<Work>> out;
    out.swap(done_);
    return out;
  }

 private:
  void loop() {
    for (;;) {
      std::unique_ptr<Work> work;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        wanted_.wait(lock, [&] { return quit_ || !todo_.empty(); });
        if (todo_.empty()) return;
        work = std::move(todo_.front());
        todo_.pop_front();
      }
      body_(*work);
      {
        const std::lock_guard<std::mutex> lock(mutex_);
        done_.push_back(std::move(work));
      }
      const std::uint64_t one = 1;
      (void)!::write(wakeFd_, &one, sizeof one);
    }
  }
  int wakeFd_;
  std::function<void(Work&)> body_;
  std::mutex mutex_;
  std::condition_variable wanted_;
  std::deque<std::unique_ptr<Work>> todo_;
  std::vector<std::unique_ptr<Work>> done_;
  bool quit_ = false;
  std::vector<std::thread> threads_;
};

// The report, rebuilt on a thread of its own so that a long rebuild never
// holds up the photos.
class ReportBuilder {
 public:
  ReportBuilder(std::string outDir, int wakeFd) : outDir_(std::move(outDir)), wakeFd_(wakeFd) {}
  ~ReportBuilder() { wait(); }
  bool running() const { return running_; }
  void start() {
    wait();
    running_ = true;
    thread_ = std::thread([this] {
      std::string why;
      ok_ = writeReportOf(outDir_, &why);
      why_ = why;
      done_ = true;
      const std::uint64_t one = 1;
      (void)!::write(wakeFd_, &one, sizeof one);
    });
  }
  // After a rebuild ended: its failure, or "".
  bool collect(std::string& why) {
    if (!running_ || !done_) return false;
    wait();
    why = ok_ ? "" : why_;
    return true;
  }
  void wait() {
    if (thread_.joinable()) thread_.join();
    running_ = false;
    done_ = false;
  }

 private:
  std::string outDir_;
  int wakeFd_;
  std::thread thread_;
  bool running_ = false;
  std::atomic<bool> done_{false};
  bool ok_ = true;
  std::string why_;
};

class Watch {
 public:
  explicit Watch(const WatchOptions& o) : o_(o) {}
  ~Watch() {
    workers_.reset();
    if (report_) report_->wait();
    for (int fd : {checksFd_, lockFd_, wakeFd_, signalFd_})
      if (fd >= 0) ::close(fd);
  }
  WatchSummary run();

 private:
  void say(const std::string& message) {
    if (o_.say) o_.say(message);
  }
  bool setUp(std::string& why);
  bool lock(std::string& why);
  void recover();
  void found(const std::string& relative);
  void rescanIntake();
  bool dispatchOne();
  void check(Work& work);
  bool fileOne(Work& work);
  void filed(Work& work);
  bool spaceLeft(std::string& why) const;
  void pause(const std::string& why);
  void resume();
  void showStatus(bool force);
  void handleSignals();
  void step(const char* name, const Work& work) {
    if (o_.afterStep) o_.afterStep(name, work.entry.relative);
  }

  const WatchOptions& o_;
  CheckPhoto check_;
  std::string outDir_;
  Journal journal_;
  IntakeWatch inotify_;
  std::string skipFolder_;  // OUTDIR when it lies in the intake
  int checksFd_ = -1, lockFd_ = -1, wakeFd_ = -1, signalFd_ = -1;
  std::uint64_t checksSize_ = 0;
  std::unique_ptr<Workers> workers_;
  std::unique_ptr<ReportBuilder> report_;

  std::deque<std::string> waiting_;              // in order of arrival
  std::unordered_set<std::string> known_;        // waiting or on its way
  std::unordered_map<std::string, JournalEntry> resumable_;  // taken by an earlier run, not checked
  std::deque<std::unique_ptr<Work>> toFile_;     // checked, in the order finished
  std::size_t atWorkers_ = 0;
  bool rescan_ = true;                          // look at the whole intake again
  bool deferred_ = false;                       // a file was still being written
  Clock::time_point rescanAt_ = Clock::now();
  bool stopping_ = false;
  bool paused_ = false;
  std::string pauseReason_;
  Clock::time_point retryAt_ = Clock::now();
  bool reportDirty_ = false;
  Clock::time_point reportAt_ = Clock::now();
  Clock::time_point statusAt_{};
  WatchStatus lastStatus_;
  std::int64_t midnight_ = 0;
  std::size_t doneToday_ = 0, failedToday_ = 0;
  WatchSummary summary_;
};

bool Watch::lock(std::string& why) {
  const std::string path = outDir_ + "/.lock";
  lockFd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (lockFd_ < 0) {
    why = "cannot open " + path + ": " + errorText(errno);
    return false;
  }
  if (::flock(lockFd_, LOCK_EX | LOCK_NB) != 0) {
    char pid[32] = {};
    (void)!::pread(lockFd_, pid, sizeof pid - 1, 0);
    std::string holder(pid);
    while (!holder.empty() && (holder.back() == '\n' || holder.back() == ' ')) holder.pop_back();
    why = o_.outDir + " is in use by another photoline watch" + (holder.empty() ? "" : " (process " + holder + ")") +
          "; one watch per OUTDIR";
    return false;
  }
  const std::string pid = std::to_string(::getpid()) + "\n";
  if (::ftruncate(lockFd_, 0) == 0) (void)!::pwrite(lockFd_, pid.data(), pid.size(), 0);
  return true;
}

bool Watch::setUp(std::string& why) {
  outDir_ = o_.outDir;
  while (outDir_.size() > 1 && outDir_.back() == '/') outDir_.pop_back();
  if (o_.check) {
    check_ = o_.check;
  } else {
    inspect::BatchOptions options = o_.checkOptions;
    inspect::loadWatermark(options);
    std::shared_ptr<const verdict::Profile> profile = o_.profile;
    check_ = [options, profile](const std::string& path) { return checkPhoto(path, options, profile.get()); };
  }
  struct stat st {};
  if (::stat(o_.intake.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    why = "the intake " + o_.intake + " is no folder" + (errno == ENOENT ? " (no such folder)" : "");
    return false;
  }
  if (!makeOwnFolder(outDir_, &why)) return false;
  const std::string realIntake = realFolder(o_.intake), realOut = realFolder(outDir_);
  if (realIntake == realOut) {
    why = "OUTDIR must not be the intake";
    return false;
  }
  if (!realIntake.empty() && realOut.compare(0, realIntake.size() + 1, realIntake + "/") == 0)
    skipFolder_ = realOut.substr(realIntake.size() + 1);
  if (!lock(why)) return false;
  for (const char* folder : {"passed", "failed", "unreadable"})
    if (!makeOwnFolder(outDir_ + "/" + folder, &why)) return false;
  if (o_.prepare && !makeOwnFolder(outDir_ + "/prepared", &why)) return false;
  if (o_.prepare && !makeOwnFolder(outDir_ + "/prepared/.pending", &why)) return false;
  midnight_ = localMidnight();
  // The day's counts: from the last day on (midnight moves forward only).
  if (!journal_.open(outDir_ + "/journal", o_.keep, midnight_, &why)) return false;
  const std::string checks = outDir_ + "/checks.jsonl";
  checksFd_ = ::open(checks.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (checksFd_ < 0) {
    why = "cannot open " + checks + ": " + errorText(errno);
    return false;
  }
  if (::fstat(checksFd_, &st) == 0) checksSize_ = static_cast<std::uint64_t>(st.st_size);
  // The journal's and the lines' names survive a power cut from here on.
  const int folder = ::open(outDir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    ::fsync(folder);
    ::close(folder);
  }
  wakeFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (wakeFd_ < 0) {
    why = std::string("cannot make an event: ") + errorText(errno);
    return false;
  }
  // The inotify watch comes before the scan: a photo arriving in between is seen.
  if (!inotify_.start(o_.intake, o_.recursive, skipFolder_, &why)) return false;
  journal_.countSince(midnight_, doneToday_, failedToday_);
  return true;
}

// Photos an earlier run left half done: checked ones are filed first (their
// line is in the journal); taken ones are checked again when still there.
void Watch::recover() {
  std::vector<JournalEntry> left;
  std::size_t checked = 0;
  for (auto& [id, entry] : journal_.unfinished()) {
    left.push_back(entry);
    checked += entry.step == Step::kChecked ? 1 : 0;
  }
  if (!left.empty())
    say("an earlier run left " + std::to_string(left.size()) + " photos half done: " + std::to_string(checked) +
        " checked (filed now), " + std::to_string(left.size() - checked) + " taken (checked now when still there)");
  for (JournalEntry& entry : left) {
    if (entry.step == Step::kChecked) {
      auto work = std::make_unique<Work>();
      work->entry = entry;
      work->path = joinPath(o_.intake, entry.relative);
      work->recovered = true;
      if (o_.prepare) {
        const std::string scratch = outDir_ + "/prepared/.pending/" + std::to_string(entry.id) + ".jpg";
        struct stat st {};
        if (::lstat(scratch.c_str(), &st) == 0) work->preparedScratch = scratch;
      }
      known_.insert(entry.relative);
      toFile_.push_back(std::move(work));
      continue;
    }
    struct stat st {};
    const std::string path = joinPath(o_.intake, entry.relative);
    if (::lstat(path.c_str(), &st) == 0 && identityOf(st) == entry.identity) {
      resumable_[entry.relative] = entry;
      if (known_.insert(entry.relative).second) waiting_.push_back(entry.relative);
    } else {
      journal_.gone(entry);
    }
  }
}

void Watch::found(const std::string& relative) {
  if (known_.count(relative)) return;
  // No room, or older photos not yet known (a backlog the rescan takes oldest
  // first): the rescan finds this one too, in its turn.
  if (rescan_ || waiting_.size() >= o_.queueLimit) {
    rescan_ = true;
    return;
  }
  known_.insert(relative);
  waiting_.push_back(relative);
}

// Look at the whole intake: the oldest photos not yet known, as many as the
// queue has room for (a bounded heap, so a folder of any size takes bounded memory).
void Watch::rescanIntake() {
  rescan_ = false;
  deferred_ = false;
  const std::size_t room = o_.queueLimit > waiting_.size() ? o_.queueLimit - waiting_.size() : 0;
  if (room == 0) {
    rescan_ = true;
    return;
  }
  using Candidate = std::pair<std::int64_t, std::string>;  // (changed at, relative)
  std::priority_queue<Candidate> oldest;  // the newest on top, dropped first
  bool more = false;
  scanIntake(o_.intake, o_.recursive, skipFolder_, [&](const std::string& rel, const struct stat& st) {
    if (known_.count(rel)) return;
    if (o_.keep && journal_.filedAlready(rel, identityOf(st))) return;
    const std::int64_t t = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    if (oldest.size() < room) {
      oldest.emplace(t, rel);
    } else {
      more = true;
      if (Candidate(t, rel) < oldest.top()) {
        oldest.pop();
        oldest.emplace(t, rel);
      }
    }
  });
  std::vector<Candidate> taken;
  while (!oldest.empty()) {
    taken.push_back(oldest.top());
    oldest.pop();
  }
  for (auto it = taken.rbegin(); it != taken.rend(); ++it) {
    known_.insert(it->second);
    waiting_.push_back(it->second);
  }
  if (more) rescan_ = true;
}

bool Watch::spaceLeft(std::string& why) const {
  struct statvfs vfs {};
  if (::statvfs(outDir_.c_str(), &vfs) != 0) return true;
  const std::uint64_t free = static_cast<std::uint64_t>(vfs.f_bavail) * vfs.f_frsize;
  if (free >= o_.minFreeBytes) return true;
  why = o_.outDir + " has " + std::to_string(free >> 20) + " MB free, less than the " +
        std::to_string(o_.minFreeBytes >> 20) + " MB kept free";
  return false;
}

void Watch::pause(const std::string& why) {
  if (!paused_ || why != pauseReason_)
    say("paused: " + why + "; no new photos are taken until there is room (looked at again every 2 s)");
  paused_ = true;
  pauseReason_ = why;
  retryAt_ = Clock::now() + std::chrono::seconds(2);
}

void Watch::resume() {
  if (!paused_) return;
  paused_ = false;
  say("resumed: " + o_.outDir + " has room again");
  pauseReason_.clear();
}

// Take the photo at the head of the queue: false when nothing was started.
bool Watch::dispatchOne() {
  while (!waiting_.empty()) {
    const std::string rel = waiting_.front();
    const std::string path = joinPath(o_.intake, rel);
    struct stat st {};
    const bool there = ::lstat(path.c_str(), &st) == 0;
    if (!there || S_ISDIR(st.st_mode) || !(S_ISREG(st.st_mode) || S_ISLNK(st.st_mode))) {
      // Gone again, a folder (without -r), or a pipe, socket or device: never opened.
      if (there && !S_ISDIR(st.st_mode)) say("left in the intake, not a file: " + rel);
      waiting_.pop_front();
      known_.erase(rel);
      continue;
    }
    const Identity identity = identityOf(st);
    if (o_.keep && journal_.filedAlready(rel, identity)) {
      waiting_.pop_front();
      known_.erase(rel);
      continue;
    }
    if (!fileComplete(path, st)) {
      // Still being written: its close brings it back, and a rescan in a while.
      waiting_.pop_front();
      known_.erase(rel);
      deferred_ = true;
      rescanAt_ = Clock::now() + std::chrono::seconds(2);
      continue;
    }
    auto work = std::make_unique<Work>();
    work->path = path;
    work->link = S_ISLNK(st.st_mode);
    const auto earlier = resumable_.find(rel);
    if (earlier != resumable_.end() && earlier->second.identity == identity) {
      work->entry = earlier->second;  // taken before a crash, never checked: its check now
      work->recovered = true;
      resumable_.erase(earlier);
    } else {
      if (earlier != resumable_.end()) {
        journal_.gone(earlier->second);
        resumable_.erase(earlier);
      }
      work->entry.id = journal_.nextId();
      work->entry.relative = rel;
      work->entry.identity = identity;
      work->entry.step = Step::kTaken;
      if (!journal_.taken(work->entry)) {
        const int error = errno;
        pause("cannot write the journal: " + errorText(error));
        return false;
      }
    }
    waiting_.pop_front();
    step("taken", *work);
    ++atWorkers_;
    workers_->submit(std::move(work));
    return true;
  }
  return false;
}

// On a worker: the photo's line (a link gets one without being followed) and
// its prepared file.
void Watch::check(Work& work) {
  if (work.link) {
    const std::string path = jsonString(work.path);
    work.result.line = "{\"path\": " + path + ", \"error\": " +
                       jsonString("cannot read " + work.path + ": a symbolic link, not followed") + "}";
    work.result.outcome = Outcome::kUnreadable;
    return;
  }
  try {
    work.result = check_(work.path);
  } catch (const std::exception& e) {
    work.result.line = "{\"path\": " + jsonString(work.path) + ", \"error\": " + jsonString(e.what()) + "}";
    work.result.outcome = Outcome::kUnreadable;
  }
  if (!o_.prepare || work.result.outcome == Outcome::kUnreadable) return;
  const std::string scratch = outDir_ + "/prepared/.pending/" + std::to_string(work.entry.id) + ".jpg";
  try {
    const prepare::PrepareResult r = prepare::prepareListing(work.path, scratch, *o_.prepare);
    if (r.written) work.preparedScratch = scratch;
    else work.prepareMessage = "no prepared file for " + work.entry.relative + ": " + r.error;
  } catch (const std::exception& e) {
    work.prepareMessage = "no prepared file for " + work.entry.relative + ": " + e.what();
  }
}

// File a checked photo, from whichever step it had reached; false (errno
// set) when a step could not be done: the photo waits and is tried again.
bool Watch::fileOne(Work& work) {
  JournalEntry& e = work.entry;
  if (e.step == Step::kTaken) {
    e.outcome = work.result.outcome;
    e.line = work.result.line;
    e.checkedAt = static_cast<std::int64_t>(std::time(nullptr));
    e.offset = checksSize_;
    e.filedAs = freePlace(outDir_, outcomeFolder(e.outcome), e.relative);
    if (!journal_.checked(e)) return false;
    e.step = Step::kChecked;
    step("checked", work);
  }
  // The line: whatever stands after its place is a part of it an interrupted
  // write left, and is written again.
  struct stat st {};
  if (::fstat(checksFd_, &st) != 0) return false;
  const std::uint64_t size = static_cast<std::uint64_t>(st.st_size);
  if (size > e.offset && ::ftruncate(checksFd_, static_cast<off_t>(e.offset)) != 0) return false;
  const std::uint64_t at = std::min(size, e.offset);
  if (::lseek(checksFd_, static_cast<off_t>(at), SEEK_SET) < 0) return false;
  if (!appendSynced(checksFd_, e.line + "\n")) {
    const int error = errno;
    if (::ftruncate(checksFd_, static_cast<off_t>(at)) != 0) {
    }
    errno = error;
    return false;
  }
  checksSize_ = at + e.line.size() + 1;
  step("appended", work);

  // The photo: moved (or copied) unless that already happened.
  const std::string from = joinPath(o_.intake, e.relative), to = outDir_ + "/" + e.filedAs;
  struct stat source {}, target {};
  const bool sourceThere = ::lstat(from.c_str(), &source) == 0 && identityOf(source) == e.identity;
  const bool targetThere = ::lstat(to.c_str(), &target) == 0;
  if (sourceThere) {
    if (!makeFoldersUnder(outDir_, e.filedAs.substr(0, e.filedAs.rfind('/')))) {
      errno = ENOTDIR;
      return false;
    }
    if (o_.keep) {
      if (!targetThere && !copyFile(from, to)) return false;
    } else if (targetThere) {
      // Copied to another filesystem before the crash: only the removal is left.
      if (::unlink(from.c_str()) != 0 && errno != ENOENT) return false;
    } else if (!moveFile(from, to)) {
      return false;
    }
  } else if (!targetThere) {
    say("filed without its photo (it left the intake or changed before it was filed): " + e.relative);
  }
  if (!work.preparedScratch.empty()) {
    // The prepared file takes the photo's filed name (".jpg" added unless it is a JPEG name).
    std::string name = e.filedAs.substr(e.filedAs.find('/') + 1);
    if (!endsWithJpeg(name)) name += ".jpg";
    const std::string place = freePlace(outDir_, "prepared", name);
    if (::rename(work.preparedScratch.c_str(), (outDir_ + "/" + place).c_str()) != 0 && errno != ENOENT) return false;
    work.preparedScratch.clear();
  }
  step("moved", work);
  if (!journal_.filed(e)) return false;
  step("filed", work);
  return true;
}

void Watch::filed(Work& work) {
  const Outcome outcome = work.entry.outcome;
  summary_.passed += outcome == Outcome::kPassed ? 1 : 0;
  summary_.failed += outcome == Outcome::kFailed ? 1 : 0;
  summary_.unreadable += outcome == Outcome::kUnreadable ? 1 : 0;
  summary_.recovered += work.recovered ? 1 : 0;
  if (work.entry.checkedAt >= midnight_) {
    ++doneToday_;
    failedToday_ += outcome != Outcome::kPassed ? 1 : 0;
  }
  known_.erase(work.entry.relative);
  // Something new may stand at the photo's name already (replaced while it was checked).
  struct stat st {};
  if (::lstat(joinPath(o_.intake, work.entry.relative).c_str(), &st) == 0 && identityOf(st) != work.entry.identity)
    rescan_ = true;
  reportDirty_ = true;
}

void Watch::showStatus(bool force) {
  if (!o_.status) return;
  if (!force && secondsSince(statusAt_) < 0.25) return;
  const std::int64_t midnight = localMidnight();
  if (midnight != midnight_) {
    midnight_ = midnight;
    journal_.countSince(midnight_, doneToday_, failedToday_);
  }
  WatchStatus s;
  s.waiting = waiting_.size();
  s.inProgress = atWorkers_ + toFile_.size();
  s.doneToday = doneToday_;
  s.failedToday = failedToday_;
  s.paused = paused_;
  s.pauseReason = pauseReason_;
  if (!force && s.waiting == lastStatus_.waiting && s.inProgress == lastStatus_.inProgress &&
      s.doneToday == lastStatus_.doneToday && s.failedToday == lastStatus_.failedToday && s.paused == lastStatus_.paused)
    return;
  statusAt_ = Clock::now();
  lastStatus_ = s;
  o_.status(s);
}

void Watch::handleSignals() {
  signalfd_siginfo info{};
  while (::read(signalFd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
    if (info.ssi_signo == SIGHUP) {
      if (o_.reopenLog) o_.reopenLog();
      continue;
    }
    if (!stopping_)
      say(std::string("stopping (") + (info.ssi_signo == SIGINT ? "SIGINT" : "SIGTERM") +
          "): the photos in progress are finished first");
    stopping_ = true;
  }
}

WatchSummary Watch::run() {
  const auto start = Clock::now();
  std::string why;
  // The signals come through a descriptor of the loop; worker threads
  // started below inherit the mask and never see them.
  sigset_t signals, before;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGHUP);
  pthread_sigmask(SIG_BLOCK, &signals, &before);
  signalFd_ = ::signalfd(-1, &signals, SFD_NONBLOCK | SFD_CLOEXEC);
  struct Restore {
    sigset_t ours, before;
    ~Restore() {
      // Signals that came in the last moments were for this watch: taken, not left pending.
      timespec zero{0, 0};
      while (sigtimedwait(&ours, nullptr, &zero) > 0) {
      }
      pthread_sigmask(SIG_SETMASK, &before, nullptr);
    }
  } const restore{signals, before};

  if (signalFd_ < 0 || !setUp(why)) {
    summary_.error = why.empty() ? std::string("cannot watch: ") + errorText(errno) : why;
    return summary_;
  }
  recover();
  workers_ = std::make_unique<Workers>(std::max(1u, o_.jobs), wakeFd_, [this](Work& w) { check(w); });
  if (o_.report) report_ = std::make_unique<ReportBuilder>(outDir_, wakeFd_);
  bool reportAtEnd = o_.report;

  for (;;) {
    // Photos the workers are done with, filed in the order they finished.
    for (auto& work : workers_->finished()) {
      --atWorkers_;
      toFile_.push_back(std::move(work));
    }
    while (!toFile_.empty() && Clock::now() >= retryAt_) {
      Work& work = *toFile_.front();
      if (!fileOne(work)) {
        const int error = errno;
        pause((isSpaceError(error) ? "no space to file " : "cannot file ") + work.entry.relative + ": " +
              errorText(error));
        break;
      }
      filed(work);
      toFile_.pop_front();
    }
    if (o_.stop && o_.stop->load()) stopping_ = true;
    if (paused_ && Clock::now() >= retryAt_ && toFile_.empty()) {
      if (spaceLeft(why)) resume();
      else pause(why);
    }
    // New photos: while a worker is free, nothing waits to be filed and there is room.
    if (!stopping_ && !paused_ && toFile_.empty()) {
      if ((rescan_ || (deferred_ && Clock::now() >= rescanAt_)) && waiting_.size() < o_.queueLimit) rescanIntake();
      while (atWorkers_ < std::max(1u, o_.jobs) && !waiting_.empty()) {
        if (!spaceLeft(why)) {
          pause(why);
          break;
        }
        if (!dispatchOne()) break;
      }
    }
    // The report: at most every reportSeconds, on a thread of its own.
    if (report_) {
      std::string failure;
      if (report_->collect(failure) && !failure.empty()) say("the report could not be written: " + failure);
      if (reportDirty_ && !report_->running() && secondsSince(reportAt_) >= o_.reportSeconds) {
        reportDirty_ = false;
        reportAt_ = Clock::now();
        report_->start();
      }
    }
    showStatus(false);
    const bool busy = atWorkers_ > 0 || !toFile_.empty();
    if (stopping_ && !busy) break;
    if (o_.exitWhenIdle && !busy && waiting_.empty() && !rescan_) break;

    pollfd fds[3] = {{inotify_.fd(), POLLIN, 0}, {signalFd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
    const int timeout = o_.exitWhenIdle && !busy ? 0 : 200;
    if (::poll(fds, 3, timeout) < 0 && errno != EINTR) break;
    if (fds[0].revents & POLLIN) inotify_.readEvents([this](const std::string& rel) { found(rel); }, rescan_);
    if (fds[1].revents & POLLIN) handleSignals();
    if (fds[2].revents & POLLIN) {
      std::uint64_t count = 0;
      (void)!::read(wakeFd_, &count, sizeof count);
    }
  }
  workers_.reset();
  if (report_) {
    report_->wait();
    if (reportAtEnd && (reportDirty_ || summary_.passed + summary_.failed + summary_.unreadable > 0)) {
      std::string failure;
      if (!writeReportOf(outDir_, &failure)) say("the report could not be written: " + failure);
    }
  }
  showStatus(true);
  summary_.ok = true;
  summary_.seconds = secondsSince(start);
  return summary_;
}

}  // namespace

WatchSummary watchFolder(const WatchOptions& options) {
  try {
    Watch watch(options);
    return watch.run();
  } catch (const std::exception& e) {
    WatchSummary summary;
    summary.error = e.what();
    return summary;
  }
}

}  // namespace photoline::hot_folder
