// Files the photoline command writes, and its standard output: written whole
// or reported as an error, never a 0-byte file or a lost line behind exit 0.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "cli_test_support.h"

using photoline::testkit::CliRun;
using photoline::testkit::readFile;
using photoline::testkit::runCli;
using photoline::testkit::ScratchDir;
using photoline::testkit::TmpfsMount;

namespace {

namespace fs = std::filesystem;

// The photoline binary with its standard output sent to stdoutPath ("" for a
// capture file; "-" for a closed descriptor) and extra environment variables.
CliRun runCliTo(const std::vector<std::string>& args, const std::string& stdoutPath,
                const std::vector<std::pair<std::string, std::string>>& environment = {}) {
  photoline::testkit::RunSetup setup;
  setup.stdoutFile = stdoutPath == "-" ? "" : stdoutPath;
  setup.stdoutClosed = stdoutPath == "-";
  setup.environment = environment;
  return photoline::testkit::runCli(args, setup);
}

std::string drawPhoto(const ScratchDir& dir, const std::string& name) {
  cv::Mat photo(60, 80, CV_8UC3, cv::Scalar(250, 250, 250));
  cv::rectangle(photo, {20, 15}, {60, 45}, cv::Scalar(30, 60, 180), cv::FILLED);
  const std::string path = dir.file(name);
  cv::imwrite(path, photo);
  return path;
}

// Names of the half-written files a failed write could leave in a folder.
std::vector<std::string> leftovers(const std::string& folder) {
  std::vector<std::string> found;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec))
    if (entry.path().filename().string().rfind(".photoline-", 0) == 0) found.push_back(entry.path().string());
  return found;
}

// A command that writes one file or folder: its arguments for a given target,
// and the file it writes for that target.
struct Writer {
  const char* name;
  std::function<std::vector<std::string>(const std::string& photo, const std::string& target)> args;
  std::function<std::string(const std::string& target)> written;
};

std::vector<Writer> writers() {
  std::vector<Writer> all;
  const auto same = [](const std::string& target) { return target; };
#ifdef PHOTOLINE_HAS_FlatSurround
  all.push_back({"plain-background --mask",
                 [](const std::string& photo, const std::string& target) {
                   return std::vector<std::string>{"plain-background", photo, "--mask", target};
                 },
                 same});
#endif
#ifdef PHOTOLINE_HAS_libPairCompare
  all.push_back({"diff",
                 [](const std::string& photo, const std::string& target) {
                   return std::vector<std::string>{"diff", photo, photo, target, "--threshold", "0"};
                 },
                 same});
#endif
#ifdef PHOTOLINE_HAS_photoline_contours
  all.push_back({"edges",
                 [](const std::string& photo, const std::string& target) {
                   return std::vector<std::string>{"edges", photo, fs::path(target).parent_path().string()};
                 },
                 [](const std::string& target) { return (fs::path(target).parent_path() / "strongMask.png").string(); }});
#endif
  return all;
}

void expectWriteError(const CliRun& run, const std::string& file, int error) {
  EXPECT_EQ(run.exitCode, 1) << run.err;
  EXPECT_EQ(run.json()["error"].get<std::string>(), "cannot write " + file + ": " + std::strerror(error)) << run.out;
}

TEST(CliWrites, AFileThatCannotBeWrittenIsAnErrorAndNoPartialFile) {
  for (const Writer& w : writers()) {
    SCOPED_TRACE(w.name);
    ScratchDir dir;
    const std::string photo = drawPhoto(dir, "photo.png");
    fs::create_directories(dir.file("out"));
    const std::string target = dir.file("out/picture.png");

    // It works at all, and writes the file whole.
    ASSERT_EQ(runCli(w.args(photo, target)).exitCode, 0);
    EXPECT_FALSE(cv::imread(w.written(target), cv::IMREAD_UNCHANGED).empty());

    // A folder standing where the file should go: the rename into place fails.
    const std::string blocked = dir.file("blocked/picture.png");
    fs::create_directories(w.written(blocked));
    expectWriteError(runCli(w.args(photo, blocked)), w.written(blocked), EISDIR);
    EXPECT_TRUE(leftovers(dir.file("blocked")).empty());

    // A path under a regular file.
    if (std::string(w.name) != "edges") {  // edges makes its folder first: a folder error
      std::FILE* f = std::fopen(dir.file("plain").c_str(), "w");
      std::fclose(f);
      expectWriteError(runCli(w.args(photo, dir.file("plain/picture.png"))), dir.file("plain/picture.png"), ENOTDIR);
      expectWriteError(runCli(w.args(photo, dir.file("missing/picture.png"))), dir.file("missing/picture.png"),
                       ENOENT);
      // A device that is always full, under a name whose extension picks the encoder.
      const std::string full = photoline::testkit::fullDevice(dir, "full.png");
      if (!full.empty()) expectWriteError(runCli(w.args(photo, full)), full, ENOSPC);
    }
  }
}

TEST(CliWrites, AFullDiskKeepsThePreviousFileWhole) {
  TmpfsMount disk("size=64k");
  if (!disk.available()) GTEST_SKIP() << disk.why();
  for (const Writer& w : writers()) {
    SCOPED_TRACE(w.name);
    ScratchDir dir;
    const std::string photo = drawPhoto(dir, "photo.png");
    const std::string folder = disk.file(std::string(w.name).substr(0, 4));
    fs::create_directories(folder);
    const std::string target = folder + "/picture.png";
    ASSERT_EQ(runCli(w.args(photo, target)).exitCode, 0);
    const std::string before = readFile(w.written(target));
    ASSERT_FALSE(before.empty());
    ASSERT_TRUE(photoline::testkit::fillFilesystem(disk.path()));
    expectWriteError(runCli(w.args(photo, target)), w.written(target), ENOSPC);
    EXPECT_EQ(readFile(w.written(target)), before);
    EXPECT_TRUE(leftovers(folder).empty());
    fs::remove(disk.file("filler"));
  }
}

TEST(CliWrites, LostStandardOutputExitsOne) {
  ScratchDir dir;
  const std::string photo = drawPhoto(dir, "photo.png");
  const std::vector<std::vector<std::string>> commands = {
      {"version"}, {"--help"}, {"focus", photo}, {"check", photo, photo, "--jobs", "1"}, {"info", photo}};
  for (const auto& args : commands) {
    SCOPED_TRACE(args[0]);
    const auto full = runCliTo(args, "/dev/full");
    EXPECT_EQ(full.exitCode, 1);
    EXPECT_NE(full.err.find("cannot write standard output: " + std::string(std::strerror(ENOSPC))), std::string::npos)
        << full.err;
    const auto closed = runCliTo(args, "-");
    EXPECT_EQ(closed.exitCode, 1);
    EXPECT_NE(closed.err.find("cannot write standard output: " + std::string(std::strerror(EBADF))),
              std::string::npos)
        << closed.err;
  }
#ifdef PHOTOLINE_HAS_FlatSurround
  // With no standard output nothing runs: no file appears that no one hears of.
  EXPECT_EQ(runCliTo({"plain-background", photo, "--mask", dir.file("m.png")}, "-").exitCode, 1);
  EXPECT_FALSE(fs::exists(dir.file("m.png")));
#endif
}

#ifdef PHOTOLINE_HAS_SceneLift
TEST(CliWrites, CheckCutoutRefusesAPhotoFolderThatIsALink) {
  ScratchDir dir;
  const std::string out = dir.file("out");
  fs::create_directories(out);
  fs::create_directories(dir.file("victim"));
  // Planted before the batch: a link to a folder, a link to nowhere, a plain file.
  fs::create_directory_symlink(dir.file("victim"), out + "/0000_a");
  fs::create_symlink(dir.file("nowhere"), out + "/0001_b");
  std::fclose(std::fopen((out + "/0002_c").c_str(), "w"));
  std::vector<std::string> args{"check"};
  for (const char* name : {"a.png", "b.png", "c.png", "d.png"}) args.push_back(drawPhoto(dir, name));
  args.insert(args.end(), {"--cutout", out});
  const auto run = runCli(args);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const auto lines = run.lines();
  ASSERT_EQ(lines.size(), 4u) << run.out;
  EXPECT_EQ(lines[0]["cutout"]["error"].get<std::string>(), out + "/0000_a is a symbolic link; refusing to write through it");
  EXPECT_EQ(lines[1]["cutout"]["error"].get<std::string>(), out + "/0001_b is a symbolic link; refusing to write through it");
  EXPECT_EQ(lines[2]["cutout"]["error"].get<std::string>(),
            "cannot create folder " + out + "/0002_c: a file of that name is in the way");
  // The batch went on: the other checks of those photos, and the last photo's cut-out.
  EXPECT_FALSE(lines[0]["focus"].is_null());
  EXPECT_GT(lines[3]["cutout"]["results"].size(), 0u) << run.out;
  EXPECT_TRUE(fs::is_empty(dir.file("victim")));
  EXPECT_FALSE(fs::exists(dir.file("nowhere")));
}

// A helper program that hangs is stopped at the deadline; the cut-out step
// fails as if the program were missing, and standard error says why.
TEST(CliWrites, AHungHelperProgramIsStoppedAtItsDeadline) {
  ScratchDir dir;
  fs::create_directories(dir.file("bin"));
  const std::string fake = dir.file("bin/potrace");
  std::FILE* f = std::fopen(fake.c_str(), "w");
  std::fputs("#!/bin/sh\nexec sleep 600\n", f);
  std::fclose(f);
  fs::permissions(fake, fs::perms::owner_all);
  const auto run = runCliTo({"cutout", "--verbose", drawPhoto(dir, "photo.png"), dir.file("out")}, "",
                            {{"PATH", photoline::testkit::pathWithFirst(dir.file("bin"))},
                             {"PHOTOLINE_PROGRAM_TIMEOUT", "1"}});
  // Every variant stopped, none left: a failure, never an empty success.
  EXPECT_EQ(run.exitCode, 1) << run.err;
  EXPECT_NE(run.json()["error"].get<std::string>().find("potrace timed out after 1 s and was stopped"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.err.find("potrace timed out after 1 s and was stopped"), std::string::npos) << run.err;
}
#endif

}  // namespace
