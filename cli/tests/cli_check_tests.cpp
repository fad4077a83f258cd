#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <opencv2/core/utility.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "PhotoInspect/PhotoInspect.h"
#include "common/json.h"
#include "cli_test_support.h"

using photoline::Json;
using photoline::testkit::runCli;
using photoline::testkit::ScratchDir;

namespace {

// A few product-like photos: a shape on a plain background, each different.
std::vector<std::string> drawBatch(const ScratchDir& dir) {
  // Names run from photo0 to photo3 in drawing order, which the folder test expects back; JPEG and
  // PNG alternate, and the heights go from 240 to 300.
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
  std::vector<std::string> expected{"path",       "complexity", "plainBackground", "grade", "backgroundRate",
                                    "bagMargins", "focus",      "border",          "exposure", "skin",
                                    "info",       "watermark"};
#ifdef PHOTOLINE_HAS_ListingMeasures
  expected.insert(expected.end() - 1, "listing");
#endif
  EXPECT_EQ(keys, expected) << line.dump();
}
#endif

namespace {

// A folder of helper programs for PHOTOLINE_LIBEXEC_DIR: the build's own, and
// in place of the decode worker a script with `body` that ends as the real one
// (given as $REAL).
std::string helpersWithWorker(const ScratchDir& dir, const std::string& body) {
  const std::string build = std::filesystem::path(PHOTOLINE_PROGRAM).parent_path().parent_path().string();
  const std::string helpers = dir.file("helpers");
  std::filesystem::create_directories(helpers);
  for (const char* helper : {"image_info/photoline-facts-reader", "platform/picture_intake/photoline-intake-reader"})
    std::filesystem::create_symlink(build + "/" + helper,
                                    helpers + "/" + std::filesystem::path(helper).filename().string());
  const std::string worker = helpers + "/photoline-decode-worker";
  std::ofstream(worker) << "#!/bin/sh\nREAL='" << build << "/inspect/photoline-decode-worker'\n" << body << "\n";
  std::filesystem::permissions(worker, std::filesystem::perms::owner_all);
  return helpers;
}

}  // namespace

// Whatever a decoder does to one photo (abort, hang), that photo gets an error
// line and the batch goes on with the rest, in order: the decoders run in
// worker processes, started again after a crash.
TEST(Check, ADecoderThatCrashesOrHangsCostsOnlyItsPhoto) {
  ScratchDir dir;
  const std::vector<std::string> photos = {photoline::testkit::samplePath("plant.jpg"),
                                           photoline::testkit::samplePath("rocket.jpg"),
                                           photoline::testkit::samplePath("yellow_rose.png")};
  std::vector<std::string> args = {"check", "-j", "1"};
  args.insert(args.end(), photos.begin(), photos.end());
  photoline::testkit::RunSetup inProcess;
  inProcess.environment = {{"PHOTOLINE_DECODE_IN_PROCESS", "1"}};
  const auto clean = runCli(args, inProcess);
  ASSERT_EQ(clean.exitCode, 0) << clean.err;
  // The worker decodes as this process did, byte for byte.
  EXPECT_EQ(runCli(args).out, clean.out);

  // The first worker aborts on its photo; the next one is the real worker.
  photoline::testkit::RunSetup crashOnce;
  crashOnce.environment = {
      {"PHOTOLINE_LIBEXEC_DIR",
       helpersWithWorker(dir, "if mkdir '" + dir.file("crashed") + "' 2>/dev/null; then kill -ABRT $$; fi\nexec \"$REAL\"")}};
  const auto crashed = runCli(args, crashOnce);
  EXPECT_EQ(crashed.exitCode, 1);
  const auto lines = crashed.lines();
  ASSERT_EQ(lines.size(), 3u) << crashed.err;
  EXPECT_EQ(lines[0]["error"].get<std::string>(), "cannot read " + photos[0] + ": the decoder crashed on this photo: SIGABRT");
  EXPECT_EQ(crashed.out.substr(crashed.out.find('\n') + 1), clean.out.substr(clean.out.find('\n') + 1));

  // A worker that never answers is stopped at the time limit, photo by photo.
  ScratchDir other;
  photoline::testkit::RunSetup hangs;
  hangs.environment = {{"PHOTOLINE_LIBEXEC_DIR", helpersWithWorker(other, "exec sleep 60")},
                       {"PHOTOLINE_DECODE_SECONDS", "1"}};
  const auto hung = runCli({"check", "-j", "2", photos[0], photos[1]}, hangs);
  EXPECT_EQ(hung.exitCode, 1);
  ASSERT_EQ(hung.lines().size(), 2u) << hung.err;
  for (std::size_t i = 0; i < 2; ++i)
    EXPECT_EQ(hung.lines()[i]["error"].get<std::string>(),
              "cannot read " + photos[i] + ": the decoder did not finish within 1 s");
}

namespace {

std::vector<std::string> textLines(const std::string& out) {
  std::vector<std::string> lines;
  std::size_t from = 0;
  for (std::size_t end; (end = out.find('\n', from)) != std::string::npos; from = end + 1)
    lines.push_back(out.substr(from, end - from));
  return lines;
}

}  // namespace

// Each photo's whole line is made in a worker process: whatever a library
// does to one photo in any stage (the decode or a check: abort, segfault,
// a hang past the stage's time), that photo gets an error line naming the
// stage and the batch goes on, the other lines the bytes one process gives
// them, in order. The batch's options (a watermark, a profile's background
// colour, a cut-out folder) and a name that is no UTF-8 reach the workers.
TEST(Check, ALibraryThatFailsOnAPhotoInAWorkerCostsOnlyItsLine) {
  ScratchDir dir;
  const std::string odd = dir.file("caf\xe9.png");
  std::filesystem::copy_file(photoline::testkit::samplePath("smarties.png"), odd);
  const std::vector<std::string> photos = {photoline::testkit::samplePath("plant.jpg"),
                                           photoline::testkit::samplePath("rocket.jpg"), odd,
                                           drawBatch(dir)[1]};
  std::vector<std::string> args = {"check", "--profile", "marketplace-main", "--mark",
                                   photoline::testkit::samplePath("skimage_logo.png"), "--cutout", dir.file("cut")};
  args.insert(args.end(), photos.begin(), photos.end());
  photoline::testkit::RunSetup inProcess;
  inProcess.environment = {{"PHOTOLINE_DECODE_IN_PROCESS", "1"}};
  auto withJobs = [&](const char* jobs) {
    std::vector<std::string> a = args;
    a.insert(a.begin() + 1, {"-j", jobs});
    return a;
  };
  const auto clean = runCli(withJobs("1"), inProcess);
  ASSERT_EQ(textLines(clean.out).size(), photos.size()) << clean.err;
  EXPECT_EQ(runCli(withJobs("3")).out, clean.out);  // in workers, byte for byte

  // The faults, on small drawn photos (each stage quick, also in a sanitized build).
  const std::vector<std::string> drawn = drawBatch(dir);
  const std::string rocket = dir.file("rocket.png");
  std::filesystem::copy_file(drawn[1], rocket);
  const std::vector<std::string> small = {drawn[0], rocket, drawn[2]};
  args = {"check", "--profile", "marketplace-main"};
  args.insert(args.end(), small.begin(), small.end());
  const auto plain = runCli(withJobs("2"), inProcess);
  const auto plainLines = textLines(plain.out);
  ASSERT_EQ(plainLines.size(), small.size()) << plain.err;
  struct Case {
    const char* fault;
    const char* jobs;
    std::pair<std::string, std::string> limit;
    std::string error;
  };
  const Case cases[] = {
      {"decode:ABRT:rocket", "1", {}, "cannot read " + rocket + ": the decoder crashed on this photo: SIGABRT"},
      {"focus:SEGV:rocket", "2", {}, "cannot check " + rocket + ": the focus check crashed on this photo: SIGSEGV"},
      {"listing:KILL:rocket", "3", {}, "cannot check " + rocket + ": the listing check crashed on this photo: SIGKILL"},
      {"decode:HANG:rocket", "2", {"PHOTOLINE_DECODE_SECONDS", "1"},
       "cannot read " + rocket + ": the decoder did not finish within 1 s"},
      {"border:HANG:rocket", "1", {"PHOTOLINE_CHECK_SECONDS", "5"},
       "cannot check " + rocket + ": the border check did not finish within 5 s"},
  };
  for (const Case& c : cases) {
    const std::string stage = std::string(c.fault).substr(0, std::string(c.fault).find(':'));
    if (stage != "decode" && photoline::inspect::findCheck(stage) == nullptr) continue;  // not built
    photoline::testkit::RunSetup faulty;
    faulty.environment = {{"PHOTOLINE_WORKER_FAULT", c.fault}};
    if (!c.limit.first.empty()) faulty.environment.push_back(c.limit);
    const auto run = runCli(withJobs(c.jobs), faulty);
    EXPECT_EQ(run.exitCode, 1) << c.fault;
    const auto lines = textLines(run.out);
    ASSERT_EQ(lines.size(), small.size()) << c.fault << run.err;
    for (std::size_t i = 0; i < small.size(); ++i) {
      if (i == 1) {
        const Json line = photoline::parseJson(lines[i]);
        EXPECT_EQ(line.value("path", ""), rocket);
        EXPECT_EQ(line.value("error", ""), c.error) << c.fault;
      } else {
        EXPECT_EQ(lines[i], plainLines[i]) << c.fault << " photo " << i;
      }
    }
  }
}
