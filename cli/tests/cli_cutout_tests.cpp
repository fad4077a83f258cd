/*
 * Runs the cutout command, and check with --cutout, on products drawn into a scratch folder, then
 * compares exit codes, JSON and the files on disk. The first part covers the engine used when none
 * is named, which gives four results per photo; the second covers the studio engine, which gives
 * one picture on white plus an alpha mask. Each part is compiled only when the macro around it is
 * defined. Every test builds its own ScratchDir and inputs, so no test depends on another having
 * run.
 */
#ifdef PHOTOLINE_HAS_SceneLift

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "cli_test_support.h"

using photoline::testkit::runCli;
using photoline::testkit::ScratchDir;

namespace {

// Mat takes rows first, so the picture is 240 wide and 180 high. The ellipse axes are half
// lengths: it spans x 60 to 180 and y 40 to 140, which leaves white on every side. A name with a
// subfolder needs that folder to exist already, because imwrite creates none.
std::string drawProduct(const ScratchDir& dir, const std::string& name) {
  cv::Mat img(180, 240, CV_8UC3, cv::Scalar(255, 255, 255));
  cv::ellipse(img, {120, 90}, {60, 50}, 0, 0, 360, cv::Scalar(30, 80, 190), cv::FILLED);
  const std::string path = dir.file(name);
  cv::imwrite(path, img);
  return path;
}

}  // namespace

TEST(CutoutCommand, FourResultsListedAndWritten) {
  ScratchDir dir;
  const std::string photo = drawProduct(dir, "toy.png");
  const std::string out = dir.file("cut");  // made by the command
  const auto run = runCli({"cutout", "--verbose", photo, out});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const auto j = run.json();
  EXPECT_EQ(j["result"].get<long long>(), 0);
  // Fatal on a mismatch, because the loop below indexes four entries.
  ASSERT_EQ(j["results"].size(), 4u);
  for (int v = 0; v < 4; ++v) {
    const std::string path = j["results"][v].get<std::string>();
    // File names count from 1 while the JSON array counts from 0, so entry 0 is result1_toy.png.
    EXPECT_EQ(path, out + "/result" + std::to_string(v + 1) + "_toy.png");
    // An unreadable file loads as an empty Mat of size 0 x 0, so this also fails when a listed
    // result was not written.
    EXPECT_EQ(cv::imread(path).size(), cv::Size(240, 180));
  }
  EXPECT_NE(run.err.find("Contour size"), std::string::npos);  // library diagnostics go to stderr with --verbose

  const auto options = runCli({"cutout", photo, dir.file("opt"), "--grey-patches", "--border-mode"});
  EXPECT_EQ(options.exitCode, 0) << options.err;
  EXPECT_EQ(options.json()["results"].size(), 4u);
}

// Three outcomes are kept apart: a photo with nothing to cut out is a success with an empty list
// (0), an unreadable photo is an error in the JSON (1), and wrong arguments are a usage error (2).
TEST(CutoutCommand, NoForegroundUnreadableAndUsage) {
  ScratchDir dir;
  const std::string blank = dir.file("blank.png");
  cv::imwrite(blank, cv::Mat(100, 100, CV_8UC3, cv::Scalar(255, 255, 255)));
  const auto empty = runCli({"cutout", blank, dir.file("o")});
  EXPECT_EQ(empty.exitCode, 0);
  EXPECT_EQ(empty.json()["results"].size(), 0u);

  const std::string broken = dir.file("broken.jpg");
  // The temporary stream is destroyed at the end of the statement, which flushes and closes the
  // file before the command reads it.
  std::ofstream(broken) << "no image";
  const auto bad = runCli({"cutout", broken, dir.file("o")});
  EXPECT_EQ(bad.exitCode, 1);
  EXPECT_TRUE(bad.json().contains("error"));
  // The output folder is left out here.
  EXPECT_EQ(runCli({"cutout", blank}).exitCode, 2);
}

// Both photos are called same.png, so a shared output folder would let one overwrite the other's
// results. The folder name is the photo's position in four digits plus its stem, such as 0001_same
// for the second.
TEST(CutoutCommand, BatchGivesEveryPhotoItsOwnFolder) {
  ScratchDir dir;
  std::filesystem::create_directory(dir.file("a"));
  std::filesystem::create_directory(dir.file("b"));
  const std::string first = drawProduct(dir, "a/same.png");
  const std::string second = drawProduct(dir, "b/same.png");
  const std::string out = dir.file("batch");
  const auto run = runCli({"check", first, second, "--cutout", out, "--jobs", "2"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // Output lines are expected in argument order even with two jobs, so index 0 belongs to
  // a/same.png and index 1 to b/same.png.
  const auto lines = run.lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0]["cutout"]["results"][0].get<std::string>(), out + "/0000_same/result1_same.png");
  EXPECT_EQ(lines[1]["cutout"]["results"][3].get<std::string>(), out + "/0001_same/result4_same.png");
  EXPECT_TRUE(std::filesystem::exists(out + "/0001_same/result4_same.png"));

  // The member is absent, not null, when the option is not given.
  const auto without = runCli({"check", first});
  EXPECT_FALSE(without.json().contains("cutout"));
}

// Under a home with no ImageMagick policy the cut-out works; with a helper
// that fails, cutout and prepare name it and exit 1 instead of an empty success.
TEST(CutoutCommand, NoPolicyOfOnesOwnNeededAndFailingHelpersNamed) {
  ScratchDir dir;
  const std::string photo = drawProduct(dir, "toy.png");
  std::filesystem::create_directory(dir.file("home"));
  photoline::testkit::RunSetup plainHome;
  // Both variables are redirected, since ImageMagick looks for a user's policy under either one.
  plainHome.environment = {{"HOME", dir.file("home")}, {"XDG_CONFIG_HOME", dir.file("home/.config")}};
  const auto run = runCli({"cutout", photo, dir.file("cut")}, plainHome);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.json()["results"].size(), 4u);

  // Ghostscript that fails: the programs found on PATH, gs replaced.
  const std::string bin = dir.file("bin");
  std::filesystem::create_directory(bin);
  std::ofstream(bin + "/gs") << "#!/bin/sh\necho 'gs: no device' >&2\nexit 1\n";
  // A new file from ofstream has no execute bit, and the PATH search would pass over it to a real
  // gs further along.
  std::filesystem::permissions(bin + "/gs", std::filesystem::perms::owner_all);
  photoline::testkit::RunSetup failing;
  failing.environment = {{"PATH", bin + ":" + std::getenv("PATH")}};
  const auto cut = runCli({"cutout", photo, dir.file("cut2")}, failing);
  EXPECT_EQ(cut.exitCode, 1);
  // The message chains photo, variant, helper, exit status and the helper's stderr, without the
  // newline that echo added.
  EXPECT_EQ(cut.json()["error"].get<std::string>(),
            "cannot cut out " + photo + ": variant 1: gs failed (exit status 1): gs: no device");
#ifdef PHOTOLINE_HAS_ReadyFrame
  const auto prepared = runCli({"prepare", photo, dir.file("listing.jpg"), "--engine", "classic"}, failing);
  EXPECT_EQ(prepared.exitCode, 1);
  EXPECT_NE(prepared.json()["error"].get<std::string>().find("gs failed (exit status 1): gs: no device"), std::string::npos)
      << prepared.out;
  // A failed run must leave no listing behind that could pass for a finished one.
  EXPECT_FALSE(std::filesystem::exists(dir.file("listing.jpg")));
#endif
}

#endif  // PHOTOLINE_HAS_SceneLift

#ifdef PHOTOLINE_HAS_StudioLift

#include <gtest/gtest.h>

#include <filesystem>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "cli_test_support.h"

namespace {

using photoline::testkit::runCli;
using photoline::testkit::ScratchDir;

TEST(CutoutCommand, StudioEngineWritesTheProductOnWhiteAndItsAlpha) {
  ScratchDir dir;
  cv::Mat shot(300, 400, CV_8UC3, cv::Scalar(214, 214, 214));
  // Covers x 150 to 249 and y 80 to 229, the numbers that the product box and the pixel checks
  // below rely on.
  cv::rectangle(shot, cv::Rect(150, 80, 100, 150), cv::Scalar(30, 80, 190), cv::FILLED);
  const std::string photo = dir.file("mug.png");
  cv::imwrite(photo, shot);
  const std::string out = dir.file("cut");
  const auto run = runCli({"cutout", photo, out, "--engine", "studio"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const auto j = run.json();
  EXPECT_EQ(j["engine"].get<std::string>(), "studio");
  EXPECT_TRUE(j["found"].get<bool>());
  EXPECT_TRUE(j["reason"].is_null());
  EXPECT_FALSE(j["touchesEdge"].get<bool>());
  EXPECT_EQ(j["backdrop"]["g"].get<int>(), 214);
  EXPECT_EQ(j["product"]["x"].get<int>(), 150);
  EXPECT_EQ(j["product"]["width"].get<int>(), 100);
  ASSERT_EQ(j["results"].size(), 1u);
  EXPECT_EQ(j["results"][0].get<std::string>(), out + "/studio_mug.png");
  const cv::Mat onWhite = cv::imread(j["results"][0].get<std::string>(), cv::IMREAD_COLOR);
  // at() takes row then column: (10, 10) is backdrop and must turn white, while (150, 200) lies
  // inside the rectangle and must keep its exact colour.
  EXPECT_EQ(onWhite.at<cv::Vec3b>(10, 10), cv::Vec3b(255, 255, 255));
  EXPECT_EQ(onWhite.at<cv::Vec3b>(150, 200), cv::Vec3b(30, 80, 190));
  EXPECT_EQ(j["alpha"].get<std::string>(), out + "/studio_alpha_mug.png");
  // IMREAD_UNCHANGED keeps the mask at one channel; the default mode would expand it to three and
  // the type check would fail.
  const cv::Mat alpha = cv::imread(j["alpha"].get<std::string>(), cv::IMREAD_UNCHANGED);
  ASSERT_EQ(alpha.type(), CV_8UC1);
  EXPECT_EQ(alpha.at<uchar>(150, 200), 255);
  EXPECT_EQ(alpha.at<uchar>(10, 10), 0);
  EXPECT_FALSE(std::filesystem::exists(out + "/zukOut.bmp")) << "no classic scratch files";

  const std::string blank = dir.file("blank.png");
  cv::imwrite(blank, cv::Mat(200, 200, CV_8UC3, cv::Scalar(240, 240, 240)));
  // A uniform picture still exits 0; the JSON carries the outcome through found, reason, an empty
  // results list and a null alpha.
  const auto none = runCli({"cutout", blank, dir.file("none"), "--engine", "studio", "--keep-shadow"});
  ASSERT_EQ(none.exitCode, 0) << none.err;
  EXPECT_FALSE(none.json()["found"].get<bool>());
  EXPECT_EQ(none.json()["reason"].get<std::string>(), "no product departs from the backdrop");
  EXPECT_EQ(none.json()["results"].size(), 0u);
  EXPECT_TRUE(none.json()["alpha"].is_null());

  EXPECT_EQ(runCli({"cutout", photo, out, "--engine", "magic"}).exitCode, 2);
  // The same option was accepted above with the studio engine; without --engine it is a usage
  // error.
  EXPECT_EQ(runCli({"cutout", photo, out, "--keep-shadow"}).exitCode, 2);
}

}  // namespace

#endif  // PHOTOLINE_HAS_StudioLift
