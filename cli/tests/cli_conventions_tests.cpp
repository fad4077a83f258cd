// What every command does alike: an input it cannot read is exit 1 with an
// "error" object, a missing input is a usage error (exit 2), and each check of
// a batch line holds exactly what its own command prints for the photo.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>

#include "cli_test_support.h"
#include "product_shots.h"

using photoline::Json;
using photoline::testkit::runCli;
using photoline::testkit::samplePath;
using photoline::testkit::ScratchDir;

namespace {

// A command run on one photo: the arguments before and after the photo, and
// the key of its check in a `check` line ("" for a command that is no check).
struct Command {
  std::string name;
  std::string checkKey;
  std::vector<std::string> before;  // arguments before the photo
  std::vector<std::string> after;   // arguments after the photo; "OUT" is a path in the scratch folder
};

const std::string kMark = samplePath("skimage_logo.png");

std::vector<Command> builtCommands() {
  std::vector<Command> commands;
#ifdef PHOTOLINE_HAS_IntricacyGauge
  commands.push_back({"complexity", "complexity", {}, {}});
#endif
#ifdef PHOTOLINE_HAS_FlatSurround
  commands.push_back({"plain-background", "plainBackground", {}, {}});
#endif
#ifdef PHOTOLINE_HAS_SurroundScore
  commands.push_back({"grade", "grade", {}, {}});
#endif
#ifdef PHOTOLINE_HAS_ReadyScan
  commands.push_back({"background-rate", "backgroundRate", {}, {}});
#endif
#ifdef PHOTOLINE_HAS_BagPlacer
  commands.push_back({"bag-margins", "bagMargins", {}, {}});
#endif
#ifdef PHOTOLINE_HAS_SharpnessProbe
  commands.push_back({"focus", "focus", {}, {}});
#endif
#ifdef PHOTOLINE_HAS_FrameSense
  commands.push_back({"border", "border", {}, {}});
#endif
#ifdef PHOTOLINE_HAS_LightMeter
  commands.push_back({"exposure", "exposure", {}, {}});
#endif
#ifdef PHOTOLINE_HAS_PersonaFinder
  commands.push_back({"skin", "skin", {}, {}});
#endif
#ifdef PHOTOLINE_HAS_PictureFacts
  commands.push_back({"info", "info", {}, {}});
  commands.push_back({"profile", "", {}, {}});
#endif
#ifdef PHOTOLINE_HAS_OverlaySpotter
  commands.push_back({"watermark", "watermark", {}, {kMark}});
#endif
#ifdef PHOTOLINE_HAS_photoline_contours
  commands.push_back({"edges", "", {}, {"OUT"}});
#endif
#ifdef PHOTOLINE_HAS_libPairCompare
  commands.push_back({"diff", "", {kMark}, {"OUT.png", "--threshold", "0"}});
#endif
  return commands;
}

std::vector<std::string> argsOf(const Command& c, const std::string& photo, const ScratchDir& dir) {
  std::vector<std::string> args{c.name};
  args.insert(args.end(), c.before.begin(), c.before.end());
  args.push_back(photo);
  for (const std::string& a : c.after) args.push_back(a.rfind("OUT", 0) == 0 ? dir.file(c.name + a.substr(3)) : a);
  return args;
}

std::string drawnPhoto(const ScratchDir& dir) {
  photoline::testkit::ProductShot shot;
  shot.width = 400;
  shot.height = 320;
  const std::string path = dir.file("shot.png");
  cv::imwrite(path, photoline::testkit::drawProductShot(shot));
  return path;
}

TEST(CliConventions, UnreadableInputIsExitOneAndNoInputIsAUsageError) {
  ScratchDir dir;
  for (const Command& c : builtCommands()) {
    const auto unreadable = runCli(argsOf(c, dir.file("missing.png"), dir));
    EXPECT_EQ(unreadable.exitCode, 1) << c.name << ": " << unreadable.err;
    EXPECT_TRUE(unreadable.json().contains("error")) << c.name << ": " << unreadable.out;
    const auto none = runCli({c.name});
    EXPECT_EQ(none.exitCode, 2) << c.name;
    EXPECT_TRUE(none.out.empty()) << c.name << ": " << none.out;
  }
}

TEST(CliConventions, EveryCheckOfABatchLineIsWhatItsCommandPrints) {
  ScratchDir dir;
  const std::string photo = drawnPhoto(dir);
  const auto batch = runCli({"check", photo, photo, "--jobs", "2", "--mark", kMark});
  ASSERT_EQ(batch.exitCode, 0) << batch.err;
  const auto lines = batch.lines();
  ASSERT_EQ(lines.size(), 2u) << batch.out;
  std::set<std::string> expectedKeys{"path"};
  for (const Command& c : builtCommands()) {
    if (c.checkKey.empty()) continue;
    expectedKeys.insert(c.checkKey);
    const auto single = runCli(argsOf(c, photo, dir));
    ASSERT_EQ(single.exitCode, 0) << c.name << ": " << single.err;
    for (const Json& line : lines) EXPECT_EQ(line[c.checkKey].dump(), single.json().dump()) << c.name;
  }
  for (const Json& line : lines) {
    std::set<std::string> keys;
    for (const auto& member : line.items()) keys.insert(member.key());
    EXPECT_EQ(keys, expectedKeys) << line.dump();
  }
}

}  // namespace
