// The batch screen as a user sees it in a terminal: a progress line over the
// libraries' text kept off it, cleared before anything else, and a summary.
#if defined(PHOTOLINE_HAS_PictureFacts) && defined(PHOTOLINE_HAS_IntricacyGauge)
#include <gtest/gtest.h>

#include "cli_test_support.h"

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
  const std::size_t summary = screen.find("photoline check: 2 photos, 0 unreadable, 0 with a failed check, ");
  ASSERT_NE(summary, std::string::npos) << screen;
  EXPECT_EQ(screen.compare(summary - kErase.size(), kErase.size(), kErase), 0) << screen;
  EXPECT_NE(screen.find(" photos/s", summary), std::string::npos) << screen;
}

}  // namespace

TEST(BatchScreen, ProgressOverHiddenLibraryTextThenSummary) {
  const auto run = runInTerminal(batch({}));
  EXPECT_EQ(run.exitCode, 0) << run.screen;
  EXPECT_FALSE(hasLibraryText(run.screen)) << run.screen;
  EXPECT_NE(run.screen.find(kErase + "2/2 photos, "), std::string::npos) << run.screen;
  EXPECT_NE(run.screen.find(" left"), std::string::npos) << run.screen;
  expectClearedThenSummary(run.screen);
  EXPECT_NE(run.screen.find("library messages hidden"), std::string::npos);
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

TEST(BatchScreen, SummaryAlsoWhenStandardErrorIsNoTerminal) {
  const auto run = runCli(batch({}));
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.err.find(kErase), std::string::npos);  // no progress line
  const std::size_t summary = run.err.find("photoline check: 2 photos, 0 unreadable, 0 with a failed check, ");
  ASSERT_NE(summary, std::string::npos) << run.err;
  EXPECT_EQ(run.err[summary - 1], '\n') << run.err;  // on a line of its own after the libraries' text
  // The libraries' text still reaches a log that standard error is redirected to.
  EXPECT_NE(run.err.find("LINE-> [EXIF] ColorSpace"), std::string::npos);
  EXPECT_EQ(runCli(batch({"--quiet"})).err.find("photoline check:"), std::string::npos);
}
#endif
