// The hot folder with a stand-in check (a photo's "check" reads its text):
// arrival, filing, the journal through kills at every step, the lock, names
// that are not plain, links, a queue smaller than the burst and a full disk.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "HotFolder/HotFolder.h"
#include "hot_folder.h"
#include "test_support.h"

namespace photoline::hot_folder {
namespace {

namespace fs = std::filesystem;
using testkit::readFile;
using testkit::ScratchDir;
using testkit::TmpfsMount;

// The stream is a temporary, so it is flushed and closed by the end of the statement: when this
// returns, the text can be read and no writer holds the file open. An existing file is truncated
// and rewritten in place, and a failed open or write is not reported.
void writeFile(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// A file written under a temporary name and renamed in, as uploaders do.
void dropFile(const std::string& folder, const std::string& name, const std::string& text) {
  // The working name starts with a dot and ends in ".part", both marks of a file still being
  // written, so the watch can take the photo only once the rename gives it its real name. Both
  // names are in one folder, which makes that rename a single atomic step.
  writeFile(folder + "/." + name + ".part", text);
  fs::rename(folder + "/." + name + ".part", folder + "/" + name);
}

// A file that does not exist yet gives an empty list, so tests can poll for checks.jsonl before
// the watch has made it. A last piece without a newline counts as a line too, so a half-written
// line shows up in the counts.
std::vector<std::string> linesOf(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path, std::ios::binary);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The stand-in check: the line holds the photo's text; "fail..." fails,
// "bad..." is unreadable. Every call is counted in `calls` (a file, so that
// a killed child's calls count too).
struct StandIn {
  std::string calls;
  // With jobs = 2 the check may run on two threads at once. It changes no member; the only thing
  // the calls share is the file they append to.
  PhotoResult operator()(const std::string& path) const {
    const std::string text = readFile(path);
    // O_APPEND with one write per call puts each name whole at the end, whichever thread or
    // process writes it. The file is first created by the first call, so no calls at all reads as
    // an empty list.
    const int fd = ::open(calls.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    // Escaping keeps a name such as "new\nline.jpg" on one line, so the number of lines is the
    // number of calls.
    const std::string call = escapeField(fs::path(path).filename().string()) + "\n";
    if (fd >= 0) {
      (void)!::write(fd, call.data(), call.size());
      ::close(fd);
    }
    PhotoResult r;
    r.line = "{\"path\": " + jsonString(path) + ", \"text\": " + jsonString(text) + "}";
    // rfind with position 0 asks whether the text starts with the word: "fail deep" fails and "bad
    // moved" is unreadable. Everything else passes, an empty text included.
    r.outcome = text.rfind("fail", 0) == 0 ? Outcome::kFailed
                : text.rfind("bad", 0) == 0 ? Outcome::kUnreadable
                                            : Outcome::kPassed;
    return r;
  }
};

struct Folders {
  // `dir` must stay the first member: the paths below are initialised from it, and members are
  // built in order of declaration.
  ScratchDir dir;
  std::string intake = dir.file("intake"), out = dir.file("out"), calls = dir.file("calls");
  Folders() { fs::create_directory(intake); }
  // With `once` true, watchFolder returns when nothing is left to do and can be called directly;
  // false is for a watch that Running stops. The zero for minFreeBytes asks for no reserve, so a
  // test about a full disk sets its own or relies on a write failing.
  WatchOptions options(bool once = true) const {
    WatchOptions o;
    o.intake = intake;
    o.outDir = out;
    o.jobs = 2;
    o.minFreeBytes = 0;
    o.exitWhenIdle = once;
    o.check = StandIn{calls};
    return o;
  }
  std::vector<std::string> callsMade() const { return linesOf(calls); }
  // Counts the journal's checked entries for one photo by looking for its full intake path in the
  // result line. The path is compared in quoted form, so "a.jpg" does not match "a.jpg.png" or a
  // file of that name in a subfolder.
  std::size_t checkedInJournal(const std::string& rel) const {
    std::size_t n = 0;
    for (const JournalEntry& e : Journal::read(out + "/journal")) {
      if (e.step != Step::kChecked) continue;
      if (e.line.find(jsonString(intake + "/" + rel)) != std::string::npos) ++n;
    }
    return n;
  }
};

// A watch running on a thread until stopped.
class Running {
 public:
  explicit Running(WatchOptions o) : options_(std::move(o)) {
    options_.stop = &stop_;
    options_.exitWhenIdle = false;
    // The caller's callback is copied out first, because the next statement replaces
    // `options_.say`; reading it through `this` later would make the wrapper call itself.
    auto say = options_.say;
    options_.say = [this, say](const std::string& m) {
      const std::lock_guard<std::mutex> lock(mutex_);
      said_.push_back(m);
      // The caller's callback runs with `mutex_` held, so it must not call said(), which would
      // lock the same mutex again.
      if (say) say(m);
    };
    // The thread starts in the body, not in the initialiser list, because `summary_`, `mutex_` and
    // `said_` are declared after `thread_` and would not be built yet.
    thread_ = std::thread([this] { summary_ = watchFolder(options_); });
  }
  // A failed ASSERT returns from the test early; stopping here still joins the thread, and
  // destroying a joinable std::thread would end the whole process.
  ~Running() { finish(); }
  // May be called again, as the destructor does after a test has called it: the second call finds
  // nothing to join and returns the same summary. `summary_` needs no lock because it is read only
  // after the join.
  WatchSummary finish() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    return summary_;
  }
  std::vector<std::string> said() {
    const std::lock_guard<std::mutex> lock(mutex_);
    return said_;
  }

 private:
  WatchOptions options_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  WatchSummary summary_;
  std::mutex mutex_;
  std::vector<std::string> said_;
};

// Polls every 20 ms and returns as soon as the condition holds. The last look after the deadline
// catches a condition that came true during the final sleep, or while a busy machine kept this
// thread waiting.
bool waitFor(const std::function<bool()>& done, double seconds = 20) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < until) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return done();
}

TEST(HotFolder, PhotosThereAndArrivingAreFiledOnceEach) {
  Folders s;
  fs::create_directories(s.intake + "/sub");
  writeFile(s.intake + "/early.jpg", "good early");
  writeFile(s.intake + "/sub/deep.jpg", "fail deep");
  // Left alone: names of files still being written, and folders without -r.
  for (const char* name : {".hidden.jpg", "upload.jpg.part", "edit.jpg~", "copy.JPG.crdownload", "x.tmp"})
    writeFile(s.intake + "/" + name, "good but not yet");
  WatchOptions o = s.options(false);
  Running watch(o);
  // Waiting for this first line before adding more photos is what fixes early.jpg as lines[0]
  // below.
  ASSERT_TRUE(waitFor([&] { return linesOf(s.out + "/checks.jsonl").size() == 1; }));
  dropFile(s.intake, "moved.png", "bad moved");
  writeFile(s.intake + "/written.jpg", "good written");
  // Open for writing: not taken until it is closed.
  const int open = ::open((s.intake + "/slow.jpg").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(open, 0);
  // The four bytes written so far already read as a passing photo, so taking the file too early
  // would show as an extra line and a short copy in passed/.
  ASSERT_EQ(::write(open, "good", 4), 4);
  ASSERT_TRUE(waitFor([&] { return linesOf(s.out + "/checks.jsonl").size() == 3; }));
  // The three lines are early, moved and written; the extra 300 ms give a watch that ignores the
  // open writer time to take slow.jpg and be caught.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_TRUE(fs::exists(s.intake + "/slow.jpg"));
  ASSERT_EQ(::write(open, " slow", 5), 5);
  ::close(open);
  ASSERT_TRUE(waitFor([&] { return linesOf(s.out + "/checks.jsonl").size() == 4; }));
  const WatchSummary summary = watch.finish();
  ASSERT_TRUE(summary.ok) << summary.error;
  // Passed are early, written and slow; moved.png starts with "bad". The photo in sub/ would count
  // as failed, but it is not taken without -r.
  EXPECT_EQ(summary.passed, 3u);
  EXPECT_EQ(summary.unreadable, 1u);

  EXPECT_EQ(readFile(s.out + "/passed/early.jpg"), "good early");
  EXPECT_EQ(readFile(s.out + "/passed/written.jpg"), "good written");
  EXPECT_EQ(readFile(s.out + "/passed/slow.jpg"), "good slow");
  EXPECT_EQ(readFile(s.out + "/unreadable/moved.png"), "bad moved");
  EXPECT_TRUE(fs::exists(s.intake + "/sub/deep.jpg"));  // no -r
  for (const char* name : {".hidden.jpg", "upload.jpg.part", "edit.jpg~", "copy.JPG.crdownload", "x.tmp"})
    EXPECT_TRUE(fs::exists(s.intake + "/" + name)) << name;
  // Only the first and last lines have a fixed place. moved.png and written.jpg may finish in
  // either order with two workers.
  const auto lines = linesOf(s.out + "/checks.jsonl");
  EXPECT_EQ(lines[0], "{\"path\": " + jsonString(s.intake + "/early.jpg") + ", \"text\": \"good early\"}");
  EXPECT_EQ(lines[3], "{\"path\": " + jsonString(s.intake + "/slow.jpg") + ", \"text\": \"good slow\"}");
  EXPECT_EQ(s.callsMade().size(), 4u);

  // -r takes the folder below, filed under its relative path; a restart redoes nothing.
  WatchOptions r = s.options();
  r.recursive = true;
  ASSERT_TRUE(watchFolder(r).ok);
  EXPECT_EQ(readFile(s.out + "/failed/sub/deep.jpg"), "fail deep");
  // The fifth call is sub/deep.jpg alone; the four photos of the first run are not checked again.
  EXPECT_EQ(s.callsMade().size(), 5u);
  EXPECT_EQ(linesOf(s.out + "/checks.jsonl").size(), 5u);
}

// With -r, a folder made or moved in while the watch runs is watched at once,
// and what it already holds is taken.
TEST(HotFolder, FoldersThatArriveAreWatchedToo) {
  Folders s;
  WatchOptions o = s.options(false);
  o.recursive = true;
  Running watch(o);
  // The journal's appearance is the sign that the watch has started, so the folders below arrive
  // during the run and are not there from the beginning.
  ASSERT_TRUE(waitFor([&] { return fs::exists(s.out + "/journal"); }));
  // Two levels and a photo are made in quick succession, so "deeper" and a.jpg may exist before
  // the watch has reached "made"; it has to look inside a new folder as well as wait for news from
  // it.
  fs::create_directories(s.intake + "/made/deeper");
  writeFile(s.intake + "/made/deeper/a.jpg", "good a");
  fs::create_directories(s.dir.file("staging/shoot"));
  writeFile(s.dir.file("staging/shoot/b.jpg"), "fail b");
  // The folder arrives in one rename with b.jpg already in it, so nothing is written or renamed
  // for the photo itself inside the intake.
  fs::rename(s.dir.file("staging/shoot"), s.intake + "/shoot");
  ASSERT_TRUE(waitFor([&] { return linesOf(s.out + "/checks.jsonl").size() == 2; }));
  // Later photos in folders below them are seen too.
  writeFile(s.intake + "/shoot/c.jpg", "good c");
  writeFile(s.intake + "/made/deeper/d.jpg", "good d");
  ASSERT_TRUE(waitFor([&] { return linesOf(s.out + "/checks.jsonl").size() == 4; }));
  watch.finish();
  EXPECT_EQ(readFile(s.out + "/passed/made/deeper/d.jpg"), "good d");
  EXPECT_EQ(readFile(s.out + "/passed/made/deeper/a.jpg"), "good a");
  EXPECT_EQ(readFile(s.out + "/failed/shoot/b.jpg"), "fail b");
  EXPECT_EQ(readFile(s.out + "/passed/shoot/c.jpg"), "good c");
}

TEST(HotFolder, KeepCopiesAndARestartTakesOnlyNewOrChangedPhotos) {
  Folders s;
  writeFile(s.intake + "/a.jpg", "good a");
  writeFile(s.intake + "/b.jpg", "fail b");
  WatchOptions o = s.options();
  o.keep = true;
  ASSERT_TRUE(watchFolder(o).ok);
  EXPECT_EQ(readFile(s.intake + "/a.jpg"), "good a");
  EXPECT_EQ(readFile(s.out + "/passed/a.jpg"), "good a");
  EXPECT_EQ(readFile(s.out + "/failed/b.jpg"), "fail b");
  ASSERT_TRUE(watchFolder(o).ok);
  EXPECT_EQ(s.callsMade().size(), 2u);
  // A new photo under a name already filed: checked, and filed beside the first.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // The same name is rewritten in place: the size goes from 6 to 12 bytes, and the pause before it
  // gives the file a later time.
  writeFile(s.intake + "/a.jpg", "good a again");
  ASSERT_TRUE(watchFolder(o).ok);
  // The number goes before the extension, so the new copy keeps its type and does not replace
  // passed/a.jpg.
  EXPECT_EQ(readFile(s.out + "/passed/a_2.jpg"), "good a again");
  EXPECT_EQ(s.callsMade().size(), 3u);
  EXPECT_EQ(linesOf(s.out + "/checks.jsonl").size(), 3u);
}

// A child runs the watch and dies (kill -9 alike) right after one step of one
// photo; the restart must leave every photo checked and filed exactly once.
TEST(HotFolder, AKillAtAnyStepIsFinishedByTheRestart) {
  struct Case {
    const char* step;
    bool keep;
    bool tornLine;  // the child also left half a line in checks.jsonl
  };
  const Case cases[] = {{"taken", false, false},  {"checked", false, false}, {"checked", false, true},
                        {"appended", false, false}, {"moved", false, false}, {"filed", false, false},
                        {"checked", true, true},  {"appended", true, false}, {"moved", true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.step) + (c.keep ? " keep" : "") + (c.tornLine ? " torn" : ""));
    Folders s;
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg", "d.jpg"})
      writeFile(s.intake + "/" + name, std::string(name[0] == 'b' ? "fail " : "good ") + name);
    WatchOptions o = s.options();
    o.keep = c.keep;
    // One worker, because with two another photo could be in the middle of its check when the
    // child dies, and its call would be counted a second time after the restart.
    o.jobs = 1;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The hook is set after the fork, in the child's copy of `o`, so the parent's restart below
      // runs without it. _exit ends the child at once: no destructor of the copied test state runs
      // and gtest does not carry on in a second process.
      o.afterStep = [&](const char* step, const std::string& rel) {
        if (rel != "b.jpg" || std::string(step) != c.step) return;
        if (c.tornLine) {
          // These 14 bytes have no newline, like a line cut off by a kill. Left behind as a line
          // of its own, the piece would make five lines where four are expected.
          const int fd = ::open((o.outDir + "/checks.jsonl").c_str(), O_WRONLY | O_APPEND);
          (void)!::write(fd, "{\"path\": \"half", 14);
        }
        ::_exit(9);
      };
      // Returning from here means the step never came; the child then exits with 0, which the
      // parent tells apart from the 9 of the planned death.
      watchFolder(o);
      ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 9) << "the child never reached the step";

    const WatchSummary summary = watchFolder(o);
    ASSERT_TRUE(summary.ok) << summary.error;
    const auto lines = linesOf(s.out + "/checks.jsonl");
    ASSERT_EQ(lines.size(), 4u);
    // Four lines alone could be one photo twice and another missing; four distinct lines rule that
    // out.
    std::set<std::string> distinct(lines.begin(), lines.end());
    EXPECT_EQ(distinct.size(), 4u);
    for (const std::string& line : lines) EXPECT_EQ(line.front(), '{') << line;
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg", "d.jpg"}) {
      const std::string folder = name[0] == 'b' ? "failed" : "passed";
      EXPECT_TRUE(fs::exists(s.out + "/" + folder + "/" + name)) << name;
      EXPECT_EQ(fs::exists(s.intake + "/" + name), c.keep) << name;
      // One journal entry and one call per photo hold at each step: after "taken" the check of
      // b.jpg is left to the restart, while after "checked" the child has made the call and the
      // restart must reuse the journalled result.
      EXPECT_EQ(s.checkedInJournal(name), 1u) << name;
      const auto calls = s.callsMade();
      EXPECT_EQ(std::count(calls.begin(), calls.end(), name), 1) << name;
    }
    // A default-constructed directory_iterator is the end iterator, so this says that passed/ is
    // not empty.
    EXPECT_EQ(fs::directory_iterator(s.out + "/passed") == fs::directory_iterator(), false);
    // Counting all three folders finds what the checks by name cannot, such as a second copy
    // b_2.jpg or a leftover partial file. The iterator throws on a missing folder, so unreadable/
    // must exist although nothing is filed there.
    std::size_t filed = 0;
    for (const char* folder : {"passed", "failed", "unreadable"})
      for ([[maybe_unused]] const auto& e : fs::directory_iterator(s.out + "/" + folder)) ++filed;
    EXPECT_EQ(filed, 4u);
    // A third run finds nothing to do.
    ASSERT_TRUE(watchFolder(o).ok);
    EXPECT_EQ(linesOf(s.out + "/checks.jsonl").size(), 4u);
  }
}

TEST(HotFolder, ASecondWatchOnTheSameOutdirIsRefused) {
  Folders s;
  Running first(s.options(false));
  ASSERT_TRUE(waitFor([&] { return fs::exists(s.out + "/journal"); }));
  // Both watches run in this one process, which is why the message is expected to name our own
  // process id. A lock that belongs to the process as a whole, such as a POSIX record lock, would
  // not refuse the second one.
  const WatchSummary second = watchFolder(s.options());
  EXPECT_FALSE(second.ok);
  EXPECT_NE(second.error.find(s.out + " is in use by another photoline watch (process " +
                              std::to_string(::getpid()) + ")"),
            std::string::npos)
      << second.error;
  EXPECT_TRUE(first.finish().ok);
  EXPECT_TRUE(watchFolder(s.options()).ok);  // free again once the first has stopped
  // OUTDIR the intake itself, or no intake at all.
  WatchOptions same = s.options();
  same.outDir = s.intake;
  EXPECT_EQ(watchFolder(same).error, "OUTDIR must not be the intake");
  WatchOptions missing = s.options();
  missing.intake = s.dir.file("nowhere");
  EXPECT_FALSE(watchFolder(missing).ok);
}

TEST(HotFolder, NamesAndLinksNeverLeadOutOfTheirFolders) {
  Folders s;
  ScratchDir outside;
  writeFile(outside.file("secret.jpg"), "good secret");
  fs::create_directories(s.intake + "/sub");
  fs::create_directories(s.out + "/passed");
  // Planted in OUTDIR: a link where the photo's folder would be made.
  fs::create_directory_symlink(outside.path(), s.out + "/passed/sub");
  writeFile(s.intake + "/sub/deep.jpg", "good deep");
  // Each name strains a different place: UTF-8, a byte that is not UTF-8, a tab and a newline that
  // could split a record, a percent sign that could be mistaken for an escape, and a leading dash
  // that looks like an option.
  const std::vector<std::string> odd = {"caf\xc3\xa9.jpg", "latin\xff.jpg", "tab\there.jpg", "new\nline.jpg",
                                        "100%.jpg", "-rf.jpg"};
  for (const auto& name : odd) writeFile(s.intake + "/" + name, "good " + name);
  fs::create_symlink(outside.file("secret.jpg"), s.intake + "/link.jpg");
  // The target lies inside the intake and is a good photo, yet the link is treated like the ones
  // that lead outside.
  fs::create_symlink(s.intake + "/caf\xc3\xa9.jpg", s.intake + "/inside.jpg");
  fs::create_directory_symlink(outside.path(), s.intake + "/linked");
  ASSERT_EQ(::mkfifo((s.intake + "/pipe.jpg").c_str(), 0644), 0);  // opening it would wait for a writer

  WatchOptions o = s.options();
  o.recursive = true;
  o.keep = true;
  ASSERT_TRUE(watchFolder(o).ok);
  for (const auto& name : odd) EXPECT_EQ(readFile(s.out + "/passed/" + name), "good " + name) << name;
  // The photo under the planted link lands beside it, flattened, never through it.
  EXPECT_EQ(readFile(s.out + "/passed/sub_deep.jpg"), "good deep");
  // The outside folder still holds just its own file, so nothing was written through the planted
  // link or through "linked".
  EXPECT_EQ(std::vector<std::string>({"secret.jpg"}),
            [&] {
              std::vector<std::string> names;
              for (const auto& e : fs::directory_iterator(outside.path())) names.push_back(e.path().filename());
              return names;
            }());
  // Links are filed as links under unreadable/, never read.
  for (const char* link : {"link.jpg", "inside.jpg", "linked"}) {
    EXPECT_TRUE(fs::is_symlink(s.out + "/unreadable/" + link)) << link;
  }
  EXPECT_TRUE(fs::is_fifo(s.intake + "/pipe.jpg"));
  const auto calls = s.callsMade();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "secret.jpg"), 0);
  EXPECT_EQ(calls.size(), odd.size() + 1) << testing::PrintToString(calls);
  const std::string checks = readFile(s.out + "/checks.jsonl");
  EXPECT_NE(checks.find("{\"path\": " + jsonString(s.intake + "/link.jpg") + ", \"error\": \"cannot read " +
                        s.intake + "/link.jpg: a symbolic link, not followed\"}"),
            std::string::npos);
  // The byte 0xff is not valid UTF-8 and is written as the lone surrogate U+DC00 + 0xFF = U+DCFF,
  // which keeps the line valid ASCII and the byte recoverable.
  EXPECT_NE(checks.find("latin\\udcff.jpg"), std::string::npos);
  EXPECT_NE(checks.find("new\\nline.jpg"), std::string::npos);
  // The journal gives every name back as its bytes: nothing is taken again.
  ASSERT_TRUE(watchFolder(o).ok);
  EXPECT_EQ(s.callsMade().size(), calls.size());
}

TEST(HotFolder, ABurstLargerThanTheQueueIsTakenInOrderOfArrival) {
  Folders s;
  WatchOptions o = s.options(false);
  o.queueLimit = 4;
  // With a single worker the order of the calls is the order in which photos were taken, which the
  // test compares below.
  o.jobs = 1;
  // 40 photos before the start (oldest first) and 40 more at once while it runs.
  for (int i = 0; i < 40; ++i) {
    const std::string name = "before" + std::to_string(100 + i) + ".jpg";
    writeFile(s.intake + "/" + name, "good");
    // before100 is dated 100 seconds ago and before139 61 seconds ago, so age and name give the
    // same order; starting at 100 keeps the numbers three digits wide.
    const auto t = fs::file_time_type::clock::now() - std::chrono::seconds(100 - i);
    fs::last_write_time(s.intake + "/" + name, t);
  }
  Running watch(o);
  for (int i = 0; i < 40; ++i) dropFile(s.intake, "burst" + std::to_string(100 + i) + ".jpg", "good");
  ASSERT_TRUE(waitFor([&] { return linesOf(s.out + "/checks.jsonl").size() == 80; }, 60))
      << linesOf(s.out + "/checks.jsonl").size();
  watch.finish();
  const auto calls = s.callsMade();
  ASSERT_EQ(calls.size(), 80u);
  for (int i = 0; i < 40; ++i) EXPECT_EQ(calls[i], "before" + std::to_string(100 + i) + ".jpg");
  // The order within the burst is not checked, only that it is complete: 80 calls in all with 40
  // distinct names here mean that none was lost or taken twice.
  std::set<std::string> burst(calls.begin() + 40, calls.end());
  EXPECT_EQ(burst.size(), 40u);
  EXPECT_TRUE(fs::is_empty(s.intake));
}

TEST(HotFolder, AFullDiskPausesTheWatchUntilThereIsRoomAgain) {
  Folders s;
  TmpfsMount disk("size=1m");
  if (!disk.available()) GTEST_SKIP() << disk.why();
  WatchOptions o = s.options(false);
  o.outDir = disk.file("out");
  o.minFreeBytes = 64 << 10;
  o.keep = true;
  // Atomic because the callback runs on the watch's side while the test polls the counters.
  std::atomic<int> paused{0}, resumed{0};
  o.say = [&](const std::string& m) {
    if (m.rfind("paused: ", 0) == 0) ++paused;
    if (m.rfind("resumed: ", 0) == 0) ++resumed;
  };
  writeFile(s.intake + "/first.jpg", "good first");
  Running watch(o);
  ASSERT_TRUE(waitFor([&] { return linesOf(o.outDir + "/checks.jsonl").size() == 1; }));
  // Full: the next photos wait in the intake, and the watch says why.
  ASSERT_TRUE(testkit::fillFilesystem(disk.path()));
  writeFile(s.intake + "/second.jpg", "good second");
  // 100 << 10 is 102400 bytes, more than the 65536 of minFreeBytes, so this photo needs more room
  // than the reserve itself. A text of g's starts with neither "fail" nor "bad" and passes.
  writeFile(s.intake + "/third.jpg", std::string(100 << 10, 'g'));
  ASSERT_TRUE(waitFor([&] { return paused > 0; }));
  // Half a second gives a watch that does not really pause the time to add a line.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_EQ(linesOf(o.outDir + "/checks.jsonl").size(), 1u);
  // Room again: both are filed whole.
  fs::remove(disk.file("filler"));
  ASSERT_TRUE(waitFor([&] { return linesOf(o.outDir + "/checks.jsonl").size() == 3; }));
  const WatchSummary summary = watch.finish();
  EXPECT_GE(resumed, 1);
  EXPECT_EQ(summary.passed, 3u);
  EXPECT_EQ(readFile(o.outDir + "/passed/third.jpg"), std::string(100 << 10, 'g'));
  // A line cut short by the full disk would not end in the closing brace.
  for (const auto& line : linesOf(o.outDir + "/checks.jsonl")) EXPECT_EQ(line.back(), '}');
}

// The disk fills between the free-space look and the writes: the photo waits
// at the step that failed and is finished, once, when there is room.
TEST(HotFolder, AWriteThatFailsForSpaceIsTriedAgain) {
  Folders s;
  TmpfsMount disk("size=1m");
  if (!disk.available()) GTEST_SKIP() << disk.why();
  WatchOptions o = s.options(false);
  o.outDir = disk.file("out");
  o.jobs = 1;
  writeFile(s.intake + "/big.jpg", "good " + std::string(300 << 10, 'b'));
  std::atomic<bool> filled{false};
  o.afterStep = [&](const char* step, const std::string&) {
    // The disk is filled after the photo has been taken, when any look at the free space before it
    // has passed. `filled` turns true only if the filling worked, and then keeps the hook from
    // filling the disk again.
    if (std::string(step) == "taken" && !filled) filled = testkit::fillFilesystem(disk.path());
  };
  std::atomic<int> paused{0};
  o.say = [&](const std::string& m) {
    if (m.rfind("paused: ", 0) == 0) ++paused;
  };
  Running watch(o);
  ASSERT_TRUE(waitFor([&] { return paused > 0; }));
  // OUTDIR is on another filesystem, where a plain rename cannot move the photo, so the original
  // must stay until the copy is complete.
  EXPECT_TRUE(fs::exists(s.intake + "/big.jpg"));
  fs::remove(disk.file("filler"));
  ASSERT_TRUE(waitFor([&] { return fs::exists(o.outDir + "/passed/big.jpg"); }));
  watch.finish();
  EXPECT_EQ(linesOf(o.outDir + "/checks.jsonl").size(), 1u);
  // The single call shows that the result of the check is kept through the pause and not worked
  // out again.
  EXPECT_EQ(s.callsMade().size(), 1u);
  EXPECT_FALSE(fs::exists(s.intake + "/big.jpg"));
}

TEST(HotFolder, JournalFieldsKeepEveryByte) {
  // The length 3 is needed for the name with a zero byte: built from the literal alone, the string
  // would end after its first byte.
  for (const std::string& name : std::vector<std::string>{"plain.jpg", "a b\tc\nd%e.jpg", std::string("\xff\x00z", 3), "caf\xc3\xa9"}) {
    const std::string field = escapeField(name);
    // A field without spaces, tabs or newlines can stand among others on one line and still be
    // told apart from them.
    EXPECT_EQ(field.find_first_of(" \t\n"), std::string::npos);
    EXPECT_EQ(unescapeField(field), name);
  }
  for (const char* name : {".x.jpg", "a.jpg~", "a.JPG.part", "a.partial", "#a#", "a.Crdownload"})
    EXPECT_TRUE(temporaryName(name)) << name;
  // The marks count only in their place: "part" and "tmp" need the dot before them at the end of
  // the name, and a tilde must come last, so "a~b.png" is an ordinary photo.
  for (const char* name : {"a.jpg", "part.jpg", "a~b.png", "tmp"}) EXPECT_FALSE(temporaryName(name)) << name;
}

}  // namespace
}  // namespace photoline::hot_folder
