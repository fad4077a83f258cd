#include <gtest/gtest.h>

#include "cli_test_support.h"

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

  EXPECT_EQ(runCli({}).exitCode, 2);
}

#ifdef PHOTOLINE_HAS_SharpnessProbe
#include <filesystem>

TEST(Cli, PathsWithBlanksQuotesAndNonAsciiWork) {
  photoline::testkit::ScratchDir dir;
  const std::string folder = dir.file("caf\xc3\xa9 \"quoted\" 'single' $HOME");
  std::filesystem::create_directory(folder);
  const std::string photo = folder + "/\xe5\x86\x99\xe7\x9c\x9f photo.jpg";
  std::filesystem::copy_file(photoline::testkit::samplePath("go-turns-two-280x360.jpeg"), photo);
  const auto run = runCli({"focus", photo});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_FALSE(run.json()["grade"].is_null()) << run.out;

  const auto missing = runCli({"focus", folder + "/missing.jpg"});
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_NE(missing.json()["error"].get<std::string>().find("missing.jpg"), std::string::npos);
}
#endif
