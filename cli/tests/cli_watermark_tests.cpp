/*
 * Runs the command-line program's watermark check on a rocket photo with a logo pasted in, using
 * that same logo as the mark. Each test draws its own pair of pictures into a scratch folder, then
 * judges the program by exit code, JSON and error text. The default method must count at least 30
 * with the logo present, and akaze fewer than 5 without it.
 */
#ifdef PHOTOLINE_HAS_OverlaySpotter
#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "cli_test_support.h"

using photoline::testkit::runCli;
using photoline::testkit::samplePath;
using photoline::testkit::ScratchDir;

namespace {

// A photo with the logo pasted in, and the logo itself as the watermark.
struct Marked {
  std::string photo, mark;
};

Marked drawMarked(const ScratchDir& dir) {
  cv::Mat logo;
  cv::resize(cv::imread(samplePath("skimage_logo.png"), cv::IMREAD_COLOR), logo, cv::Size(200, 200), 0, 0, cv::INTER_AREA);
  cv::Mat photo = cv::imread(samplePath("rocket.jpg"), cv::IMREAD_COLOR);
  // The region shares the photo's pixels, so the paste lands in the photo only because size and
  // type match; otherwise copyTo would allocate a new picture. Columns 30 to 229 and rows 40 to
  // 239 must lie inside the photo.
  logo.copyTo(photo(cv::Rect(30, 40, 200, 200)));
  Marked m{dir.file("marked.png"), dir.file("mark.png")};
  // PNG is lossless, so the pasted patch and the saved mark stay identical pixel for pixel.
  cv::imwrite(m.photo, photo);
  cv::imwrite(m.mark, logo);
  return m;
}

}  // namespace

TEST(CliWatermark, AkazeCountsAndOrbMethodsReportOnStandardError) {
  ScratchDir dir;
  const Marked m = drawMarked(dir);
  const auto akaze = runCli({"watermark", m.photo, m.mark});
  EXPECT_EQ(akaze.exitCode, 0) << akaze.err;
  EXPECT_GE(akaze.json()["result"].get<long long>(), 30) << akaze.out;
  EXPECT_EQ(runCli({"watermark", samplePath("rocket.jpg"), m.mark, "--method", "akaze"}).json()["result"].get<long long>() < 5, true);

  const auto orb = runCli({"watermark", m.photo, m.mark, "--method", "orb", "-v"});
  // Comparing the whole output shows that -v adds nothing to it; the distance report goes to
  // standard error.
  EXPECT_EQ(orb.out, "{\"result\": 0}\n");
  EXPECT_NE(orb.err.find("-- Max dist : "), std::string::npos) << orb.err;
  EXPECT_EQ(runCli({"watermark", m.photo, m.mark, "--method=fast-orb"}).json()["result"].get<long long>(), 0);
}

TEST(CliWatermark, BadMethodUnreadableMarkAndMissingArguments) {
  ScratchDir dir;
  const Marked m = drawMarked(dir);
  EXPECT_EQ(runCli({"watermark", m.photo, m.mark, "--method", "sift"}).exitCode, 2);
  EXPECT_EQ(runCli({"watermark", m.photo}).exitCode, 2);
  // Bad arguments exit with 2, while a mark that cannot be read exits with 1 and a JSON error.
  const auto missing = runCli({"watermark", m.photo, dir.file("none.png")});
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_TRUE(missing.json().contains("error"));
}

TEST(CliWatermark, BatchRunsOnlyWithAMark) {
  ScratchDir dir;
  const Marked m = drawMarked(dir);
  const auto without = runCli({"check", m.photo});
  EXPECT_EQ(without.exitCode, 0) << without.err;
  EXPECT_FALSE(without.json().contains("watermark")) << without.out;
  const auto with = runCli({"check", m.photo, "--mark", m.mark});
  EXPECT_GE(with.json()["watermark"]["result"].get<long long>(), 30) << with.out;
  // An unreadable watermark is an error of this check only.
  const auto broken = runCli({"check", m.photo, "--mark", dir.file("none.png")});
  EXPECT_TRUE(broken.json()["watermark"].contains("error")) << broken.out;
}
#endif
