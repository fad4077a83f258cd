// photoline watch as a user runs it: the lines are check's lines, the photos
// filed by their verdict, the signals, the log, the lock, the screen, and the
// soak (kills at random moments) in its short form.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <thread>

#include "cli_test_support.h"
#include "command.h"

// POSIX leaves this declaration to the program; posix_spawn gets it so that the child runs with
// the test's own environment.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using photoline::Json;
using photoline::testkit::readFile;
using photoline::testkit::runCli;
using photoline::testkit::samplePath;
using photoline::testkit::ScratchDir;

bool built() { return photoline::cli::findCommand("watch") != nullptr; }

// Polls every 50 ms, on the steady clock so that a change of the system time can't shorten or
// stretch the wait.
bool waitFor(const std::function<bool()>& done, double seconds = 60) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < until) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // One last look, for a condition that came true during the final sleep.
  return done();
}

// Counts newlines, so a last line still being written isn't counted yet.
std::size_t lineCount(const std::string& path) {
  const std::string text = readFile(path);
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// photoline started in the background, standard output and error into files.
struct Background {
  // -1 means no child. stop() must not run then, because kill(-1) signals every process the user
  // may signal.
  pid_t pid = -1;
  std::string out, err;
  // The file names are fixed and the files truncated on opening, so use one Background per
  // ScratchDir, and declare it after the directory so that it is destroyed first.
  Background(const std::vector<std::string>& args, const ScratchDir& dir) : out(dir.file("bg.out")), err(dir.file("bg.err")) {
    std::vector<std::string> words{PHOTOLINE_PROGRAM};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
  }
  // Waits without a time limit until the child is gone and gives its exit code, or the signal's
  // number negated if a signal ended it: an unhandled SIGTERM gives -15.
  int stop(int signal) {
    ::kill(pid, signal);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Once reaped, the number may go to another process; the destructor must not signal it.
    pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
  }
  // A failed ASSERT leaves the test early; without this the watch would run on after it.
  ~Background() {
    if (pid > 0) stop(SIGKILL);
  }
};

TEST(Watch, EachPhotoGetsChecksLineAndIsFiledByItsVerdict) {
  if (!built()) GTEST_SKIP() << "watch is not built";
  ScratchDir dir;
  const std::string intake = dir.file("intake"), out = dir.file("out");
  fs::create_directories(intake + "/shoot");
  fs::copy_file(samplePath("rocket.jpg"), intake + "/rocket.jpg");
  fs::copy_file(samplePath("smarties.png"), intake + "/shoot/smarties.png");
  fs::copy_file(samplePath("text_defocus.jpg"), intake + "/caf\xc3\xa9 \xff.jpg");
  // Text under a photo's extension: this is the one unreadable file of the four.
  std::ofstream(intake + "/notes.jpg") << "Shoot list for Monday\n";
  const std::vector<std::string> photos = {intake + "/rocket.jpg", intake + "/shoot/smarties.png",
                                           intake + "/caf\xc3\xa9 \xff.jpg", intake + "/notes.jpg"};
  std::vector<std::string> checkArgs = {"check", "-q", "--profile", "catalogue-plain"};
  checkArgs.insert(checkArgs.end(), photos.begin(), photos.end());
  // check has to run first: watch moves the photos out of intake, and these paths would be gone.
  const auto check = runCli(checkArgs);
  ASSERT_EQ(check.lines().size(), 4u) << check.err;

  const auto watch = runCli({"watch", intake, "-o", out, "-r", "--once", "-j", "2", "--profile", "catalogue-plain"});
  ASSERT_EQ(watch.exitCode, 1) << watch.err << watch.out;  // as check: a photo could not be read
  const Json summary = watch.json();
  EXPECT_EQ(summary["passed"].get<int>() + summary["failed"].get<int>(), 3);
  EXPECT_EQ(summary["unreadable"].get<int>(), 1);
  EXPECT_NE(watch.err.find("photoline watch: 4 photos filed, "), std::string::npos) << watch.err;

  // Keyed by path because two jobs may finish in either order.
  std::map<std::string, std::string> watched;
  std::ifstream in(out + "/checks.jsonl", std::ios::binary);
  for (std::string line; std::getline(in, line);) watched[photoline::parseJson(line)["path"].get<std::string>()] = line;
  ASSERT_EQ(watched.size(), 4u);
  std::size_t at = 0;
  for (const Json& line : check.lines()) {
    const std::string path = line["path"].get<std::string>();
    // Compares the text, not the parsed values, so key order and number format count too. A path
    // watch didn't report yields an empty string and fails.
    EXPECT_EQ(watched[path], photoline::jsonText(line)) << path;
    // Relies on check's lines coming in the order of its arguments. The cut drops intake and the
    // slash, leaving shoot/smarties.png for the second photo.
    const std::string rel = photos[at++].substr(intake.size() + 1);
    const std::string folder = line.contains("error") ? "unreadable" : line["verdict"]["pass"].get<bool>() ? "passed" : "failed";
    EXPECT_TRUE(fs::exists(out + "/" + folder + "/" + rel)) << folder << "/" << rel;
    EXPECT_FALSE(fs::exists(path)) << path;
  }
  // A usage error, and an intake that is no folder.
  EXPECT_EQ(runCli({"watch", intake}).exitCode, 2);
  const auto missing = runCli({"watch", dir.file("nowhere"), "-o", out, "--once"});
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_NE(missing.json()["error"].get<std::string>().find("no folder"), std::string::npos) << missing.out;
}

TEST(Watch, PrepareAndReportFollowThePhotos) {
  if (!built()) GTEST_SKIP() << "watch is not built";
  ScratchDir dir;
  const std::string intake = dir.file("intake"), out = dir.file("out");
  fs::create_directory(intake);
  fs::copy_file(samplePath("yellow_rose.png"), intake + "/rose.png");
  const auto watch = runCli({"watch", intake, "-o", out, "--once", "--prepare", "--report"});
  ASSERT_EQ(watch.exitCode, 0) << watch.err;
  EXPECT_TRUE(fs::exists(out + "/passed/rose.png"));
  EXPECT_TRUE(fs::is_regular_file(out + "/prepared/rose.png.jpg")) << watch.err;
  // is_empty throws on a missing path, so the folder has to exist as well.
  EXPECT_TRUE(fs::is_empty(out + "/prepared/.pending"));
  EXPECT_TRUE(fs::exists(out + "/report/index.html"));
  // The report shows the photo where it was filed.
  EXPECT_NE(readFile(out + "/report/data.js").find("passed/rose.png"), std::string::npos);
}

TEST(Watch, SignalsStopOrReopenTheLogAndOneWatchHoldsAnOutdir) {
  if (!built()) GTEST_SKIP() << "watch is not built";
  ScratchDir dir;
  const std::string intake = dir.file("intake"), out = dir.file("out"), log = dir.file("watch.log");
  fs::create_directory(intake);
  Background watch({"watch", intake, "-o", out, "-j", "1", "--log", log}, dir);
  // The second watch has no --once: started before the first holds out, it could take the folder
  // itself and never return.
  ASSERT_TRUE(waitFor([&] { return fs::exists(out + "/journal"); }));
  const auto second = runCli({"watch", intake, "-o", out});
  EXPECT_EQ(second.exitCode, 1);
  EXPECT_EQ(second.json()["error"].get<std::string>(), out + " is in use by another photoline watch (process " +
                                                   std::to_string(watch.pid) + "); one watch per OUTDIR");
  // Written under another name and renamed, the photo appears complete in one step. smarties.png
  // below is copied straight to its final name, so the watch may meet it half written.
  fs::copy_file(samplePath("rocket.jpg"), intake + "/.rocket.jpg.part");
  fs::rename(intake + "/.rocket.jpg.part", intake + "/rocket.jpg");
  ASSERT_TRUE(waitFor([&] { return lineCount(out + "/checks.jsonl") == 1; }));
  // Rotated away: SIGHUP makes the watch write a new log.
  fs::rename(log, log + ".1");
  ::kill(watch.pid, SIGHUP);
  // The rename left the open log file under its new name, so text at the old path proves that a
  // new file was opened.
  ASSERT_TRUE(waitFor([&] { return readFile(log).find("log reopened") != std::string::npos; }));
  fs::copy_file(samplePath("smarties.png"), intake + "/smarties.png");
  ASSERT_TRUE(waitFor([&] { return lineCount(out + "/checks.jsonl") == 2; }));
  // 0 shows the signal was handled. The child has been waited for by now, so the files read below
  // are final.
  EXPECT_EQ(watch.stop(SIGTERM), 0);
  EXPECT_NE(readFile(log).find("stopping (SIGTERM)"), std::string::npos) << readFile(log);
  // Not a terminal: the summary on standard error (the library text is in the log).
  EXPECT_EQ(readFile(watch.err).find("photoline watch: 2 photos filed, "), 0u) << readFile(watch.err);
  EXPECT_EQ(photoline::parseJson(readFile(watch.out))["passed"].get<int>(), 2);
}

TEST(Watch, ATerminalShowsTheStatusLine) {
  if (!built()) GTEST_SKIP() << "watch is not built";
  ScratchDir dir;
  const std::string intake = dir.file("intake");
  fs::create_directory(intake);
  std::ofstream(intake + "/notes.jpg") << "not a photo\n";
  const auto run = photoline::testkit::runInTerminal({"watch", intake, "-o", dir.file("out"), "--once"});
  EXPECT_EQ(run.exitCode, 1);
  // An unreadable photo counts as done and as failed in this line, while the summary below lists
  // it apart from failed.
  EXPECT_NE(run.screen.find("\r\033[Kwaiting: 0 waiting, 0 in progress, 1 done today, 1 failed today"),
            std::string::npos)
      << run.screen;
  EXPECT_NE(run.screen.find("photoline watch: 1 photos filed, 0 passed, 0 failed, 1 unreadable"), std::string::npos);
}

// The soak in its short form: 100 photos in bursts, 5 kills at random moments.
TEST(Watch, KilledAtRandomMomentsEveryPhotoIsFiledOnce) {
  if (!built()) GTEST_SKIP() << "watch is not built";
  const std::string script = std::string(PHOTOLINE_SAMPLES) + "/../scripts/soak-watch";
  const auto run = photoline::testkit::runCaptured(
      {"python3", script, "--photos", "100", "--kills", "5", "--jobs", "2", "--photoline", PHOTOLINE_PROGRAM});
  // The script's exit code carries the whole result; its output is printed only when that is not
  // 0.
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
}

}  // namespace
