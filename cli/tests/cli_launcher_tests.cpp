// The photoline program answers version, info and profile itself, without
// OpenCV, and loads the command module for everything else; the command table
// is what the command files register, in their order.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <exception>
#include <fstream>

#include "cli.h"
#include "cli_test_support.h"

namespace fs = std::filesystem;
using photoline::testkit::runCli;
using photoline::testkit::samplePath;

namespace {

// What the dynamic loader says it maps (for the program and any helper it starts).
std::string loadedFiles(const std::vector<std::string>& args) {
  photoline::testkit::RunSetup setup;
  setup.environment = {{"LD_DEBUG", "files"}};
  return runCli(args, setup).err;
}

bool mapsOpenCv(const std::string& loaderLog) { return loaderLog.find("libopencv_") != std::string::npos; }

}  // namespace

TEST(Launcher, VersionInfoAndProfileStartWithoutOpenCv) {
#ifdef PHOTOLINE_MODULE_LOADED_AT_START
  GTEST_SKIP() << "a sanitized program loads its command module (and OpenCV) at start";
#endif
  std::vector<std::vector<std::string>> light{{"version"}};
#ifdef PHOTOLINE_HAS_PictureFacts
  light.push_back({"info", samplePath("rocket.jpg")});
  light.push_back({"profile", samplePath("rocket.jpg")});
#endif
  for (const auto& args : light) {
    const std::string log = loadedFiles(args);
    EXPECT_FALSE(mapsOpenCv(log)) << args[0] << ":\n" << log;
    EXPECT_EQ(log.find("libphotoline-commands"), std::string::npos) << args[0];
  }
  // Their help, and every other command, come from the module, which maps OpenCV
  // (so the look above would have seen it).
  const std::vector<std::vector<std::string>> loading{{"--help"}, {"info", "--help"}};
  for (const auto& args : loading) {
    const std::string log = loadedFiles(args);
    EXPECT_TRUE(mapsOpenCv(log)) << args[0];
    EXPECT_NE(log.find("libphotoline-commands.so"), std::string::npos) << args[0];
  }
}

// A copy of the program in <scratch>/bin, with what the case puts beside it or
// in <scratch>/lib/photoline.
TEST(Launcher, AMissingOrBrokenModuleIsSaidNeverACrash) {
  const fs::path builtModule = fs::path(PHOTOLINE_PROGRAM).parent_path() / "libphotoline-commands.so";
  struct Case {
    const char* name;
    std::string moduleFrom;  // "" for no module at all
    const char* where;       // "bin" beside the program, "lib" in lib/photoline
    int exitCode;
    const char* said;
  };
  const std::string aProgram = PHOTOLINE_PROGRAM;
  Dl_info standardLibrary{};
  ASSERT_NE(dladdr(reinterpret_cast<void*>(&std::set_terminate), &standardLibrary), 0);
  const Case cases[] = {
      {"no module", "", "bin", 1, "cannot find the command module libphotoline-commands.so beside "},
      {"text under the module's name", "text", "bin", 1, "cannot load the command module: "},
      {"a program under the module's name", aProgram, "lib", 1, "cannot load the command module: "},
      {"another library under the module's name", standardLibrary.dli_fname, "bin", 1,
       "the file is not a photoline command module: "},
      {"a module of another version", OTHER_VERSION_MODULE, "lib", 1,
       "the command module "},
      {"the module in the install's library folder", builtModule.string(), "lib", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    photoline::testkit::ScratchDir dir;
    const fs::path bin = fs::path(dir.path()) / "bin";
    const fs::path lib = fs::path(dir.path()) / "lib" / "photoline";
    fs::create_directories(bin);
    fs::create_directories(lib);
    const fs::path program = bin / "photoline";
    fs::copy_file(PHOTOLINE_PROGRAM, program);
    const fs::path module = (std::strcmp(c.where, "bin") == 0 ? bin : lib) / "libphotoline-commands.so";
    if (c.moduleFrom == "text") std::ofstream(module) << "not a library\n";
    else if (!c.moduleFrom.empty()) fs::copy_file(c.moduleFrom, module);

    const auto help = photoline::testkit::runWithArgs(program.string(), {"--help"});
    EXPECT_EQ(help.exitCode, c.exitCode) << help.err;
    if (c.exitCode == 0) {
      EXPECT_NE(help.out.find("usage: photoline <command>"), std::string::npos);
    } else {
      EXPECT_TRUE(help.out.empty()) << help.out;
      EXPECT_EQ(help.err.rfind(std::string("photoline: ") + c.said, 0), 0u) << help.err;
      EXPECT_NE(help.err.find("installation is incomplete"), std::string::npos) << help.err;
    }
    // What the program answers itself needs no module.
    const auto version = photoline::testkit::runWithArgs(program.string(), {"version"});
    EXPECT_EQ(version.exitCode, 0) << version.err;
    EXPECT_NE(version.out.find("\"version\""), std::string::npos);
  }
}

// The order of `photoline --help` and of a check line's keys, as the users
// have them; a command this build leaves out is skipped, and a new one may go
// anywhere.
TEST(CommandTable, RegisteredCommandsAndChecksKeepTheirOrder) {
  const std::vector<std::string> commands{
      "check", "prepare", "cutout", "edges", "complexity", "plain-background", "grade",
      "background-rate", "bag-margins", "focus", "watermark", "border", "exposure", "skin",
      "info", "profile", "downsize", "diff", "profiles", "report"};
  const std::vector<std::string> checks{"complexity", "plainBackground", "grade", "backgroundRate",
                                        "bagMargins", "focus", "border", "exposure", "skin",
                                        "info", "watermark", "cutout"};
  auto known = [](const std::vector<std::string>& names, const std::vector<std::string>& listed) {
    std::vector<std::string> kept;
    for (const auto& n : names)
      if (std::find(listed.begin(), listed.end(), n) != listed.end()) kept.push_back(n);
    return kept;
  };
  std::vector<std::string> tableCommands, tableChecks;
  for (const auto& c : photoline::cli::commandTable()) tableCommands.push_back(c.name);
  for (const auto& c : photoline::cli::batchChecks()) tableChecks.push_back(c.key);
  EXPECT_EQ(known(tableCommands, commands), known(commands, tableCommands));
  EXPECT_EQ(known(tableChecks, checks), known(checks, tableChecks));
  EXPECT_EQ(tableCommands.front(), "check");
#ifdef PHOTOLINE_HAS_PictureFacts
  EXPECT_NE(photoline::cli::findCommand("profile"), nullptr);
#endif
  EXPECT_EQ(photoline::cli::findCommand("nonsense"), nullptr);
}
