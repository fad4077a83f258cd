#include <gtest/gtest.h>

#include <fstream>

#include <opencv2/core/utility.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "PhotoInspect/PhotoInspect.h"
#include "cli_test_support.h"

using photoline::Json;
using photoline::testkit::runCli;
using photoline::testkit::ScratchDir;

namespace {

// A few product-like photos: a shape on a plain background, each different.
std::vector<std::string> drawBatch(const ScratchDir& dir) {
  std::vector<std::string> paths;
  for (int i = 0; i < 4; ++i) {
    cv::Mat img(240 + 20 * i, 320, CV_8UC3, cv::Scalar(250, 250, 250));
    cv::rectangle(img, {60 + 10 * i, 50}, {220, 170 + 10 * i}, cv::Scalar(40 * i, 90, 200 - 30 * i), cv::FILLED);
    cv::circle(img, {160, 120}, 30 + 5 * i, cv::Scalar(10, 10, 10), 4);
    const std::string path = dir.file("photo" + std::to_string(i) + (i % 2 ? ".png" : ".jpg"));
    cv::imwrite(path, img);
    paths.push_back(path);
  }
  return paths;
}

}  // namespace

TEST(Check, OneLinePerPhotoInOrderWithUnreadableFileAndSameResultsForAnyJobs) {
  ScratchDir dir;
  std::vector<std::string> paths = drawBatch(dir);
  const std::string broken = dir.file("broken.jpg");
  std::ofstream(broken) << "not an image";
  paths.insert(paths.begin() + 2, broken);

  std::vector<std::string> args{"check"};
  args.insert(args.end(), paths.begin(), paths.end());
  auto withJobs = [&](const char* n) {
    auto a = args;
    a.push_back("--jobs");
    a.push_back(n);
    return runCli(a);
  };
  const auto one = withJobs("1");
  const auto eight = withJobs("8");

  EXPECT_EQ(one.exitCode, 1) << one.err;
  const auto lines = one.lines();
  ASSERT_EQ(lines.size(), paths.size());
  for (std::size_t i = 0; i < paths.size(); ++i) {
    EXPECT_EQ(lines[i]["path"].get<std::string>(), paths[i]);
    EXPECT_EQ(lines[i].contains("error"), paths[i] == broken) << lines[i].dump();
  }
  // Every check's output is a pure function of the photo: parallel runs agree.
  EXPECT_EQ(eight.exitCode, 1);
  EXPECT_EQ(eight.out, one.out);
}

// A job is one core: while a batch runs, OpenCV does not fan out over the
// machine from each worker; afterwards the caller's setting is back.
TEST(Check, BatchKeepsOpenCvOnTheWorkersThreadsAndPutsTheSettingBack) {
  ScratchDir dir;
  const std::vector<std::string> paths = drawBatch(dir);
  const int before = cv::getNumThreads();
  cv::setNumThreads(3);
  photoline::inspect::CheckBatch batch;
  batch.jobs = 2;
  std::vector<int> during;
  photoline::inspect::checkPhotos(paths, batch, [&](std::size_t, Json&, bool) { during.push_back(cv::getNumThreads()); });
  EXPECT_EQ(during, std::vector<int>(paths.size(), 1));
  EXPECT_EQ(cv::getNumThreads(), 3);
  cv::setNumThreads(before);
}

TEST(Check, FolderMeansItsImagesAndAllReadableMeansExitZero) {
  ScratchDir dir;
  const auto paths = drawBatch(dir);
  std::ofstream(dir.file("notes.txt")) << "not a photo";
  const auto run = runCli({"check", dir.path(), "--jobs", "3"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  const auto lines = run.lines();
  ASSERT_EQ(lines.size(), paths.size());
  for (std::size_t i = 0; i < paths.size(); ++i) EXPECT_EQ(lines[i]["path"].get<std::string>(), paths[i]);
}

TEST(Check, UsageErrors) {
  EXPECT_EQ(runCli({"check"}).exitCode, 2);
  EXPECT_EQ(runCli({"check", "a.jpg", "--jobs", "0"}).exitCode, 2);
  EXPECT_EQ(runCli({"check", "a.jpg", "--jobs", "many"}).exitCode, 2);
  EXPECT_EQ(runCli({"check", "a.jpg", "--frobnicate"}).exitCode, 2);
}

#if defined(PHOTOLINE_HAS_IntricacyGauge) && defined(PHOTOLINE_HAS_FlatSurround) && defined(PHOTOLINE_HAS_SurroundScore) && \
    defined(PHOTOLINE_HAS_ReadyScan) && defined(PHOTOLINE_HAS_BagPlacer) && defined(PHOTOLINE_HAS_SharpnessProbe) &&     \
    defined(PHOTOLINE_HAS_FrameSense) && defined(PHOTOLINE_HAS_LightMeter) && defined(PHOTOLINE_HAS_PersonaFinder) &&     \
    defined(PHOTOLINE_HAS_PictureFacts) && defined(PHOTOLINE_HAS_OverlaySpotter)
TEST(Check, EveryCheckUnderItsKeyInOrder) {
  ScratchDir dir;
  const auto paths = drawBatch(dir);
  const auto run = runCli({"check", paths[0], "--mark", photoline::testkit::samplePath("skimage_logo.png")});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const Json line = run.json();
  std::vector<std::string> keys;
  for (const auto& member : line.items()) keys.push_back(member.key());
  const std::vector<std::string> expected{"path",       "complexity", "plainBackground", "grade", "backgroundRate",
                                          "bagMargins", "focus",      "border",          "exposure", "skin",
                                          "info",       "watermark"};
  EXPECT_EQ(keys, expected) << line.dump();
}
#endif
