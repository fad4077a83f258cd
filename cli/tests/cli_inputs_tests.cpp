// Inputs the way people give them: folders with -r, lists of paths in a file
// or on standard input, NUL-separated with -0; empty inputs are reported.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <opencv2/imgcodecs.hpp>

#include "cli_test_support.h"
#include "PhotoInspect/PhotoInspect.h"

using photoline::testkit::runCli;
using photoline::testkit::runInTerminal;
using photoline::testkit::ScratchDir;

namespace {

// Collects the path of each JSON line in output order, so the comparisons below check the order of
// the photos as well as which ones were read.
std::vector<std::string> paths(const photoline::testkit::CliRun& run) {
  std::vector<std::string> out;
  for (const auto& line : run.lines()) out.push_back(line["path"].get<std::string>());
  return out;
}

// shoot/a.png, shoot/b/c.png, shoot/b/d/e.jpg (and a text file that is no photo).
std::string drawShoot(const ScratchDir& dir) {
  const std::string root = dir.file("shoot");
  std::filesystem::create_directories(root + "/b/d");
  const cv::Mat photo(40, 60, CV_8UC3, cv::Scalar(240, 240, 240));
  // All three files hold the same plain photo, since only their place in the tree matters here.
  for (const char* name : {"/a.png", "/b/c.png", "/b/d/e.jpg"}) cv::imwrite(root + name, photo);
  std::ofstream(root + "/b/notes.txt") << "not a photo";
  return root;
}

}  // namespace

TEST(Inputs, SplitListByLinesOrNul) {
  using photoline::inspect::splitList;
  // One input covers a Windows line end, a name with a blank, an empty line and a last line
  // without a line end; the \r is dropped and the empty line gives no entry.
  EXPECT_EQ(splitList("a.jpg\r\nb c.png\n\nd.jpg", false), (std::vector<std::string>{"a.jpg", "b c.png", "d.jpg"}));
  // The explicit length 14 is needed because a plain C string would stop at the first NUL: 7
  // characters and a NUL, then 5 and a NUL. In NUL mode the newline is part of the first name.
  EXPECT_EQ(splitList(std::string("a\nb.jpg\0c.jpg\0", 14), true), (std::vector<std::string>{"a\nb.jpg", "c.jpg"}));
  EXPECT_TRUE(splitList("\n\n", false).empty());
}

TEST(Inputs, RecursiveFoldersAndListsFromFilesAndStandardInput) {
  ScratchDir dir;
  const std::string root = drawShoot(dir);
  const std::vector<std::string> all{root + "/a.png", root + "/b/c.png", root + "/b/d/e.jpg"};
  const auto flat = runCli({"check", "-q", root});
  EXPECT_EQ(flat.exitCode, 0) << flat.err;
  // Without -r only the folder's own photo is read, and the subfolder b is passed over without an
  // error.
  EXPECT_EQ(paths(flat), std::vector<std::string>{root + "/a.png"});
  const auto deep = runCli({"check", "-q", "-r", root});
  EXPECT_EQ(deep.exitCode, 0) << deep.err;
  EXPECT_EQ(paths(deep), all);

  std::ofstream(dir.file("list.txt")) << all[2] << "\n" << all[0] << "\n\n";
  const auto listed = runCli({"check", "-q", "--files-from", dir.file("list.txt"), all[1]});
  // Paths given as arguments come before those from the list, and the list keeps its own order
  // instead of being sorted: e.jpg stays ahead of a.png.
  EXPECT_EQ(paths(listed), (std::vector<std::string>{all[1], all[2], all[0]}));

  std::ofstream(dir.file("list0"), std::ios::binary) << all[1] << '\0' << all[0] << '\0';
  const auto fromStdin = runInTerminal({"check", "-q", "--files-from", "-", "-0"}, true, dir.file("list0"));
  EXPECT_EQ(fromStdin.exitCode, 0) << fromStdin.screen;
  // The terminal run returns another type, so its standard output is wrapped in a CliRun to let
  // paths() parse it.
  EXPECT_EQ(paths(photoline::testkit::CliRun{0, fromStdin.out, ""}), (std::vector<std::string>{all[1], all[0]}));
}

TEST(Inputs, NothingToCheckIsReported) {
  ScratchDir dir;
  const std::string root = drawShoot(dir);
  std::filesystem::create_directory(dir.file("empty"));
  std::filesystem::create_directories(dir.file("nested/inner"));
  cv::imwrite(dir.file("nested/inner/x.png"), cv::Mat(8, 8, CV_8UC3, cv::Scalar::all(200)));
  // A list holding just a line end has no paths in it, which is reported differently from a list
  // that does not exist.
  std::ofstream(dir.file("empty.txt")) << "\n";
  struct Case {
    std::vector<std::string> args;
    std::string says;
  };
  // The last case has an empty text, which find() locates in any output; its message is checked
  // below in the JSON instead.
  const Case cases[] = {
      {{"check", dir.file("empty")}, "photoline check: no images in " + dir.file("empty") + "\n"},
      {{"check", dir.file("nested")}, "no images in " + dir.file("nested") + " (its subfolders are read with -r)"},
      {{"check", "--files-from", dir.file("empty.txt")}, "photoline check: no paths in " + dir.file("empty.txt")},
      {{"check", "--files-from", dir.file("missing.txt")}, ""},
  };
  for (const auto& c : cases) {
    const auto run = runCli(c.args);
    EXPECT_EQ(run.exitCode, 1) << c.says;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
  }
  EXPECT_EQ(runCli({"check", "--files-from", dir.file("missing.txt")}).json()["error"].get<std::string>(),
            "cannot read " + dir.file("missing.txt") + ": no such file");
  // The photos that were found are still checked.
  const auto mixed = runCli({"check", "-q", dir.file("empty"), root});
  // One empty folder is enough for exit code 1, even though the other input gave a photo and its
  // line was printed.
  EXPECT_EQ(mixed.exitCode, 1);
  EXPECT_EQ(paths(mixed), std::vector<std::string>{root + "/a.png"});
}
