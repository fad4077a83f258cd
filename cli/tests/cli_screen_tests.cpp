// The batch screen as a user sees it in a terminal: a progress line over the
// libraries' text kept off it, cleared before anything else, and a summary.
#if defined(PHOTOLINE_HAS_PictureFacts) && defined(PHOTOLINE_HAS_IntricacyGauge)
#include <gtest/gtest.h>

#include <algorithm>

#include "cli_test_support.h"
#include "bad_images.h"
#include "screen.h"

using photoline::testkit::readFile;
using photoline::testkit::runCli;
using photoline::testkit::runInTerminal;
using photoline::testkit::samplePath;
using photoline::testkit::ScratchDir;

namespace {

const std::string kErase = "\r\033[K";

// Two photos whose checks print: exiftool's colour-space lines, the gauge's values.
std::vector<std::string> batch(std::vector<std::string> options) {
  options.insert(options.begin(), "check");
  options.push_back(samplePath("text_defocus.jpg"));
  options.push_back(samplePath("rocket.jpg"));
  options.push_back("-j2");
  return options;
}

std::size_t lineCount(const std::string& out) { return photoline::testkit::CliRun{0, out, ""}.lines().size(); }

bool hasLibraryText(const std::string& text) {
  return text.find("LINE->") != std::string::npos || text.find("tl ") != std::string::npos;
}

// The summary line, and that the progress line was cleared right before it.
void expectClearedThenSummary(const std::string& screen) {
  const std::size_t summary = screen.find("photoline check: 2 photos, ");
  ASSERT_NE(summary, std::string::npos) << screen;
  EXPECT_EQ(screen.compare(summary - kErase.size(), kErase.size(), kErase), 0) << screen;
  EXPECT_NE(screen.find(" s, ", summary), std::string::npos) << screen;
  EXPECT_NE(screen.find("/s", summary), std::string::npos) << screen;
}

}  // namespace

TEST(BatchScreen, ProgressOverHiddenLibraryTextThenSummary) {
  const auto run = runInTerminal(batch({}));
  EXPECT_EQ(run.exitCode, 0) << run.screen;
  EXPECT_FALSE(hasLibraryText(run.screen)) << run.screen;
  EXPECT_NE(run.screen.find(kErase + "2/2 photos, "), std::string::npos) << run.screen;
  EXPECT_NE(run.screen.find(" left"), std::string::npos) << run.screen;
  expectClearedThenSummary(run.screen);
  EXPECT_NE(run.screen.find("library text hidden"), std::string::npos);
  EXPECT_EQ(lineCount(run.out), 2u) << run.out;
}

TEST(BatchScreen, LogFileHoldsTheLibraryText) {
  ScratchDir dir;
  const auto run = runInTerminal(batch({"--log", dir.file("run.log")}));
  EXPECT_EQ(run.exitCode, 0) << run.screen;
  EXPECT_FALSE(hasLibraryText(run.screen)) << run.screen;
  expectClearedThenSummary(run.screen);
  const std::string log = readFile(dir.file("run.log"));
  EXPECT_NE(log.find("LINE-> [EXIF] ColorSpace"), std::string::npos) << log;
  EXPECT_EQ(log.find("{\"path\""), std::string::npos);  // the JSON stays on standard output

  const auto unwritable = runCli(batch({"--log", dir.file("missing/run.log")}));
  EXPECT_EQ(unwritable.exitCode, 1);
  EXPECT_NE(unwritable.out.find("cannot write " + dir.file("missing/run.log") + ": no such file"),
            std::string::npos) << unwritable.out;
}

TEST(BatchScreen, VerboseShowsTheLibraryTextAndQuietShowsNothing) {
  const auto verbose = runInTerminal(batch({"--verbose"}));
  EXPECT_NE(verbose.screen.find("LINE-> [EXIF] ColorSpace"), std::string::npos) << verbose.screen;
  expectClearedThenSummary(verbose.screen);

  const auto quiet = runInTerminal(batch({"-q"}));
  EXPECT_EQ(quiet.exitCode, 0);
  EXPECT_EQ(quiet.screen, "");
  EXPECT_EQ(lineCount(quiet.out), 2u);
}

TEST(BatchScreen, JsonOnTheSameTerminalNeverLandsOnTheProgressLine) {
  const auto run = runInTerminal(batch({}), false);
  EXPECT_EQ(run.exitCode, 0) << run.screen;
  int lines = 0;
  for (std::size_t at = run.screen.find("{\"path\""); at != std::string::npos;
       at = run.screen.find("{\"path\"", at + 1)) {
    ++lines;
    EXPECT_EQ(run.screen.compare(at - kErase.size(), kErase.size(), kErase), 0) << run.screen;
  }
  EXPECT_EQ(lines, 2);
  expectClearedThenSummary(run.screen);
}

// Standard error a file or a pipe (cron, CI, 2>log): it holds the summary and
// nothing the libraries printed.
TEST(BatchScreen, OnlyTheSummaryWhenStandardErrorIsNoTerminal) {
  const auto run = runCli(batch({}));
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.err.find(kErase), std::string::npos);  // no progress line
  EXPECT_EQ(run.err.rfind("photoline check: 2 photos, ", 0), 0u) << run.err;
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  EXPECT_FALSE(hasLibraryText(run.err)) << run.err;
  EXPECT_EQ(runCli(batch({"--quiet"})).err.find("photoline check:"), std::string::npos);
  // --verbose passes the libraries' text through in whole lines.
  EXPECT_NE(runCli(batch({"--verbose"})).err.find("LINE-> [EXIF] ColorSpace"), std::string::npos);
}

// The summary: at most 100 columns, counts in the singular where they should,
// zero counts left out; files a folder walk skips are counted after it.
TEST(BatchScreen, SummaryWordsAndSkippedFiles) {
  using photoline::cli::ScreenOptions;
  using photoline::cli::summaryLine;
  ScreenOptions options;
  EXPECT_EQ(summaryLine(options, 1, 0, 0, "", 2.0, false), "photoline check: 1 photo, 2.0 s, 0.50/s");
  EXPECT_EQ(summaryLine(options, 40, 1, 1, ", 36 passed, 4 failed", 21.4, false),
            "photoline check: 40 photos, 36 passed, 4 failed, 1 unreadable, 1 check error, 21.4 s, 1.87/s");
  for (bool hidden : {false, true}) {
    const std::string widest = summaryLine(options, 123456, 12345, 12345, ", 61728 passed, 61728 failed",
                                           98765.4, hidden);
    EXPECT_LE(widest.size(), 100u) << widest;
  }

  ScratchDir dir;
  ASSERT_TRUE(photoline::testkit::writeBytes(dir.file("a.jpg"), readFile(samplePath("rocket.jpg"))));
  ASSERT_TRUE(photoline::testkit::writeBytes(dir.file("notes.txt"), "not a photo"));
  ASSERT_TRUE(photoline::testkit::writeBytes(dir.file("anim.gif"), "GIF89a"));
  ASSERT_TRUE(photoline::testkit::writeBytes(dir.file(".hidden"), ""));
  const auto run = runCli({"check", dir.path()});
  EXPECT_NE(run.err.find("photoline check: 2 files skipped: not photos photoline reads; --verbose lists them"),
            std::string::npos) << run.err;
  const auto verbose = runCli({"check", "--verbose", dir.path()});
  EXPECT_NE(verbose.err.find("skipped " + dir.file("anim.gif") + ": not a photo photoline reads"),
            std::string::npos) << verbose.err;
  EXPECT_EQ(verbose.err.find(".hidden"), std::string::npos) << verbose.err;
}
#endif
