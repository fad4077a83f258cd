/*
 * Checks the program's general behaviour: help, version, the refusal of unknown commands, the exit
 * codes and awkward file names. The exit code test takes the table compiled into the program as
 * its reference and looks each entry up in three texts, the README, the help and the man page. A
 * code that is added or reworded therefore has to be changed in the README too, or the test fails.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "cli_test_support.h"
#include "command.h"

using photoline::Json;
using photoline::testkit::runCli;

TEST(Cli, HelpVersionAndUnknownCommand) {
  const auto help = runCli({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.out.find("usage: photoline <command>"), std::string::npos);
  EXPECT_NE(help.out.find("version"), std::string::npos);

  const auto version = runCli({"version"});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_FALSE(version.json()["version"].get<std::string>().empty());

  const auto nonsense = runCli({"nonsense"});
  EXPECT_EQ(nonsense.exitCode, 2);
  EXPECT_TRUE(nonsense.out.empty());
  EXPECT_NE(nonsense.err.find("unknown command 'nonsense'"), std::string::npos);

  // Running without a command is a usage error like an unknown one, not a request for help with
  // exit code 0.
  EXPECT_EQ(runCli({}).exitCode, 2);

  // --version and -V print one line of text, as other tools do; `version` stays JSON.
  for (const char* flag : {"--version", "-V"}) {
    const auto line = runCli({flag});
    EXPECT_EQ(line.exitCode, 0) << flag;
    EXPECT_EQ(line.out, "photoline " + version.json()["version"].get<std::string>() + "\n") << flag;
  }
}

// The exit codes are stated once: --help, the man page and the README's table
// all give the same codes with the same meanings.
TEST(Cli, ExitCodesAreOneTable) {
  const auto& meanings = photoline::cli::exitCodeMeanings();
  // The count is pinned so that a new exit code cannot slip in without someone looking at this
  // test.
  ASSERT_EQ(meanings.size(), 4u);
  const std::string help = runCli({"--help"}).out;
  const std::string man = runCli({"man"}).out;
  std::ifstream readmeFile(std::string(PHOTOLINE_SAMPLES) + "/../README.md");
  std::stringstream readme;
  readme << readmeFile.rdbuf();
  const std::string text = readme.str();
  const auto begin = text.find("<!-- exit-codes");
  const auto end = text.find("<!-- /exit-codes -->");
  // Both markers must be found before the cut below: with begin at npos, substr would throw
  // instead of giving a readable failure.
  ASSERT_NE(begin, std::string::npos);
  ASSERT_NE(end, std::string::npos);
  const std::string table = text.substr(begin, end - begin);
  // Removes blanks, line ends and backslashes from both sides of a comparison, so line wrapping,
  // column alignment and the man page's escapes make no difference. The README row gets no such
  // leniency and must match exactly.
  auto squeeze = [](const std::string& s) {
    std::string out;
    for (char c : s)
      if (c != ' ' && c != '\n' && c != '\\') out += c;
    return out;
  };
  for (const auto& e : meanings) {
    const std::string code = std::to_string(e.code);
    EXPECT_NE(table.find("| " + code + " | " + e.meaning + " |"), std::string::npos) << "README, exit " << code;
    EXPECT_NE(squeeze(help).find(squeeze(code + "  " + e.meaning)), std::string::npos) << "--help, exit " << code;
    EXPECT_NE(squeeze(man).find(squeeze(".B " + code + e.meaning)), std::string::npos) << "man, exit " << code;
  }
}

#ifdef PHOTOLINE_HAS_SharpnessProbe
#include <filesystem>

TEST(Cli, PathsWithBlanksQuotesAndNonAsciiWork) {
  photoline::testkit::ScratchDir dir;
  // The quotes and $HOME are meant to reach the file system as they stand; a route that passed the
  // path through a shell unquoted would change it and miss the file.
  const std::string folder = dir.file("caf\xc3\xa9 \"quoted\" 'single' $HOME");
  std::filesystem::create_directory(folder);
  const std::string photo = folder + "/\xe5\x86\x99\xe7\x9c\x9f photo.jpg";
  std::filesystem::copy_file(photoline::testkit::samplePath("go-turns-two-280x360.jpeg"), photo);
  const auto run = runCli({"focus", photo});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_FALSE(run.json()["grade"].is_null()) << run.out;

  const auto missing = runCli({"focus", folder + "/missing.jpg"});
  EXPECT_EQ(missing.exitCode, 1);
  // The failure must name the file, which also shows that the odd folder name does not break the
  // JSON it is printed in.
  EXPECT_NE(missing.json()["error"].get<std::string>().find("missing.jpg"), std::string::npos);
}
#endif
