// SceneLift on a 12 MP photo beside its program runs one after the other, and
// one variant (programs included) beside a grabCut cut-out written on white.
#ifdef PHOTOLINE_HAS_SceneLift

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "SceneLift/SceneLift.h"
#include "bench_support.h"
#include "common/paths.h"
#include "common/run_program.h"
#include "common/temp_file.h"

namespace {

namespace fs = std::filesystem;

// A scratch folder for the whole run, removed at exit.
struct BenchFolder {
  std::string path;
  BenchFolder() {
    std::string pattern = photoline::joinPath(photoline::tempDirectory(), "photoline-bench-cutout-XXXXXX");
    if (mkdtemp(pattern.data()) != nullptr) path = pattern;
  }
  ~BenchFolder() {
    std::error_code ec;
    if (!path.empty()) fs::remove_all(path, ec);
  }
  std::string sub(const std::string& name) const {
    const std::string p = photoline::joinPath(path, name);
    std::error_code ec;
    fs::create_directories(p, ec);
    return p;
  }
};

const BenchFolder& folder() {
  static const BenchFolder f;
  return f;
}

// A real photo of objects on white, enlarged to the given size and saved.
std::string photoOfSize(int w, int h, const char* ext) {
  const std::string path = photoline::joinPath(folder().sub("photos"), std::to_string(w) + "x" + std::to_string(h) + ext);
  if (!fs::exists(path)) {
    const cv::Mat& big = photoline::bench::resizedSample("smarties.png", cv::Size(w, h), cv::INTER_LINEAR);
    if (big.empty() || !cv::imwrite(path, big)) return "";
  }
  return path;
}

int callSceneLift(const std::string& photo, const std::string& out) {
  std::wstring s = photoline::widenPath(photo), f = photoline::widenPath(out);
  return SceneLift(s.data(), f.data(), 0, 0);
}

// PATH pointing at an empty folder for a while: potrace and convert cannot
// start, so a variant ends after writing its silhouette.
class NoPrograms {
 public:
  NoPrograms() {
    const char* p = std::getenv("PATH");
    old_ = p != nullptr ? p : "";
    setenv("PATH", folder().sub("empty-path").c_str(), 1);
  }
  ~NoPrograms() { setenv("PATH", old_.c_str(), 1); }
  NoPrograms(const NoPrograms&) = delete;
  NoPrograms& operator=(const NoPrograms&) = delete;

 private:
  std::string old_;
};

// A call with the variant threads limited for a while.
class VariantThreads {
 public:
  explicit VariantThreads(const char* n) {
    const char* p = std::getenv("PHOTOLINE_CUTOUT_THREADS");
    had_ = p != nullptr;
    if (had_) old_ = p;
    setenv("PHOTOLINE_CUTOUT_THREADS", n, 1);
  }
  ~VariantThreads() {
    if (had_) {
      setenv("PHOTOLINE_CUTOUT_THREADS", old_.c_str(), 1);
    } else {
      unsetenv("PHOTOLINE_CUTOUT_THREADS");
    }
  }
  VariantThreads(const VariantThreads&) = delete;
  VariantThreads& operator=(const VariantThreads&) = delete;

 private:
  bool had_ = false;
  std::string old_;
};

// The four program runs of one variant (trace, rasterise, add alpha, flatten)
// on the files a call left in out, writing beside them.
void runVariantPrograms(const std::string& out, int w, int h) {
  const auto f = [&](const char* name) { return photoline::joinPath(out, name); };
  const std::string geometry = std::to_string(w) + "x" + std::to_string(h);
  photoline::runProgram({"potrace", f("zukOut.bmp"), "-e", "-O", "1.0"});
  photoline::runProgram({"convert", "-resize", geometry, f("zukOut.eps"), f("zukOut1.png")});
  photoline::runProgram(
      {"convert", f("zukOut1.png"), "-type", "TrueColorMatte", "-define", "png:color-type=6", f("trace.png")});
  photoline::runProgram({"convert", f("zukOut.png"), "-background", "white", "-alpha", "remove", f("flat.jpg")});
}

constexpr int kLargeW = 4000, kLargeH = 3000;

// Baseline of the whole call: the 16 program runs of its four variants, one
// after the other. A call that ran its variants one at a time could not be
// faster than this; running them at once, a call can.
void sceneLiftProgramsInTurn(benchmark::State& state) {
  const std::string photo = photoOfSize(kLargeW, kLargeH, ".jpg");
  if (photo.empty()) return state.SkipWithError("sample photo missing");
  const std::string out = folder().sub("programs");
  {
    photoline::bench::QuietStdout quiet;
    callSceneLift(photo, out);
  }
  if (!fs::exists(photoline::joinPath(out, "zukOut.eps")))
    return state.SkipWithError("no scratch files written (potrace / convert / EPS policy?)");
  for (auto _ : state)
    for (int v = 0; v < 4; ++v) runVariantPrograms(out, kLargeW, kLargeH);
  state.SetLabel("baseline: the 16 potrace/convert runs of a call, one after the other");
}
BENCHMARK(sceneLiftProgramsInTurn)->Name("sceneLift/baseline")->Unit(benchmark::kMillisecond)->Iterations(1);

// The whole call on a 12 MP photo: one front half, four variants at once.
void sceneLiftWhole(benchmark::State& state) {
  const std::string photo = photoOfSize(kLargeW, kLargeH, ".jpg");
  if (photo.empty()) return state.SkipWithError("sample photo missing");
  const std::string out = folder().sub("whole");
  photoline::bench::QuietStdout quiet;
  for (auto _ : state) benchmark::DoNotOptimize(callSceneLift(photo, out));
  if (!fs::exists(photoline::joinPath(out, "result4_" + photoline::fileNameOf(photo))))
    state.SkipWithError("no result written (potrace / convert / EPS policy?)");
}
BENCHMARK(sceneLiftWhole)->Name("sceneLift/wholeCall")->Unit(benchmark::kMillisecond)->Iterations(1);

// The same call with one variant at a time.
void sceneLiftOneThread(benchmark::State& state) {
  const std::string photo = photoOfSize(kLargeW, kLargeH, ".jpg");
  if (photo.empty()) return state.SkipWithError("sample photo missing");
  const std::string out = folder().sub("one-thread");
  photoline::bench::QuietStdout quiet;
  VariantThreads one("1");
  for (auto _ : state) benchmark::DoNotOptimize(callSceneLift(photo, out));
}
BENCHMARK(sceneLiftOneThread)->Name("sceneLift/wholeCallOneThread")->Unit(benchmark::kMillisecond)->Iterations(1);

// Read, reduce, edge maps, flood, and the watershed and silhouette of all four
// variants (the external programs cannot start, so tracing and compositing
// are left out).
void sceneLiftOwnPipeline(benchmark::State& state) {
  const std::string photo = photoOfSize(kLargeW, kLargeH, ".jpg");
  if (photo.empty()) return state.SkipWithError("sample photo missing");
  const std::string out = folder().sub("own");
  photoline::bench::QuietStdout quiet;
  NoPrograms none;
  for (auto _ : state) benchmark::DoNotOptimize(callSceneLift(photo, out));
}
BENCHMARK(sceneLiftOwnPipeline)->Name("sceneLift/ownPipelineOnly")->Unit(benchmark::kMillisecond)->Iterations(2);

// One variant against the nearest thing OpenCV does alone: a cut-out on white
// of the same 1000 x 750 photo, written as a file.
constexpr int kWorkW = 1000, kWorkH = 750;

void grabCutBaseline(benchmark::State& state) {
  const std::string photo = photoOfSize(kWorkW, kWorkH, ".bmp");
  if (photo.empty()) return state.SkipWithError("sample photo missing");
  const std::string result = photoline::joinPath(folder().sub("grabcut"), "result.bmp");
  const cv::Rect inset(kWorkW / 20, kWorkH / 20, kWorkW - kWorkW / 10, kWorkH - kWorkH / 10);  // 5 % each side
  for (auto _ : state) {
    const cv::Mat work = cv::imread(photo, cv::IMREAD_COLOR);
    cv::Mat mask, bgd, fgd;
    cv::grabCut(work, mask, inset, bgd, fgd, 5, cv::GC_INIT_WITH_RECT);
    cv::Mat onWhite(work.size(), CV_8UC3, cv::Scalar(255, 255, 255));
    work.copyTo(onWhite, (mask == cv::GC_FGD) | (mask == cv::GC_PR_FGD));
    benchmark::DoNotOptimize(cv::imwrite(result, onWhite));
  }
  state.SetLabel("baseline: read, OpenCV grabCut (5 rounds, 5 % inset), on white, write");
}
BENCHMARK(grabCutBaseline)->Name("cutoutVariant/baseline")->Unit(benchmark::kMillisecond)->Iterations(3);

// One variant of ours with its program runs: a call with one variant at a
// time, divided by four.
void ownVariant(benchmark::State& state) {
  const std::string photo = photoOfSize(kWorkW, kWorkH, ".bmp");
  if (photo.empty()) return state.SkipWithError("sample photo missing");
  const std::string out = folder().sub("variant");
  photoline::bench::QuietStdout quiet;
  VariantThreads one("1");
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(callSceneLift(photo, out));
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / 4);
  }
  if (!fs::exists(photoline::joinPath(out, "result4_" + photoline::fileNameOf(photo))))
    state.SkipWithError("no result written (potrace / convert / EPS policy?)");
}
BENCHMARK(ownVariant)->Name("cutoutVariant/withPrograms")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

}  // namespace

#endif  // PHOTOLINE_HAS_SceneLift
