// SceneLift on a large photo, split into our own pipeline and the external
// tracing programs; our pipeline per variant beside OpenCV's grabCut.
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

constexpr int kLargeW = 4000, kLargeH = 3000;

void sceneLiftWhole(benchmark::State& state) {
  const std::string photo = photoOfSize(kLargeW, kLargeH, ".jpg");
  if (photo.empty()) return state.SkipWithError("sample photo missing");
  const std::string out = folder().sub("whole");
  for (auto _ : state) benchmark::DoNotOptimize(callSceneLift(photo, out));
  if (!fs::exists(photoline::joinPath(out, "result4_" + photoline::fileNameOf(photo))))
    state.SkipWithError("no result written (potrace / convert / EPS policy?)");
}
BENCHMARK(sceneLiftWhole)->Name("sceneLift/baseline")->Unit(benchmark::kMillisecond)->Iterations(1);

// The four program runs of each of the four variants, on the files a call left.
void sceneLiftExternal(benchmark::State& state) {
  const std::string photo = photoOfSize(kLargeW, kLargeH, ".jpg");
  if (photo.empty()) return state.SkipWithError("sample photo missing");
  const std::string out = folder().sub("external");
  callSceneLift(photo, out);
  const auto f = [&](const char* name) { return photoline::joinPath(out, name); };
  const std::string geometry = std::to_string(kLargeW) + "x" + std::to_string(kLargeH);
  for (auto _ : state) {
    for (int v = 0; v < 4; ++v) {
      photoline::runProgram({"potrace", f("zukOut.bmp"), "-e", "-O", "1.0"});
      photoline::runProgram({"convert", "-resize", geometry, f("zukOut.eps"), f("zukOut1.png")});
      photoline::runProgram(
          {"convert", f("zukOut1.png"), "-type", "TrueColorMatte", "-define", "png:color-type=6", f("trace.png")});
      photoline::runProgram({"convert", f("zukOut.png"), "-background", "white", "-alpha", "remove", f("flat.jpg")});
    }
  }
}
BENCHMARK(sceneLiftExternal)->Name("sceneLift/externalPrograms")->Unit(benchmark::kMillisecond)->Iterations(1);

// Read, reduce, edge maps, flood, watershed and silhouette of all four variants
// (the external programs cannot start, so tracing and compositing are left out).
void sceneLiftOwnPipeline(benchmark::State& state) {
  const std::string photo = photoOfSize(kLargeW, kLargeH, ".jpg");
  if (photo.empty()) return state.SkipWithError("sample photo missing");
  const std::string out = folder().sub("own");
  NoPrograms none;
  for (auto _ : state) benchmark::DoNotOptimize(callSceneLift(photo, out));
}
BENCHMARK(sceneLiftOwnPipeline)->Name("sceneLift/ownPipeline")->Unit(benchmark::kMillisecond)->Iterations(2);

// The same 1000 x 750 working image for both.
constexpr int kWorkW = 1000, kWorkH = 750;

void grabCutBaseline(benchmark::State& state) {
  const cv::Mat work = cv::imread(photoOfSize(kWorkW, kWorkH, ".bmp"), cv::IMREAD_COLOR);
  if (work.empty()) return state.SkipWithError("sample photo missing");
  const cv::Rect inset(kWorkW / 20, kWorkH / 20, kWorkW - kWorkW / 10, kWorkH - kWorkH / 10);  // 5 % each side
  for (auto _ : state) {
    cv::Mat mask, bgd, fgd;
    cv::grabCut(work, mask, inset, bgd, fgd, 5, cv::GC_INIT_WITH_RECT);
    benchmark::DoNotOptimize(mask.data);
  }
}
BENCHMARK(grabCutBaseline)->Name("cutoutVariant/baseline")->Unit(benchmark::kMillisecond)->Iterations(1);

// One variant of our pipeline: a call without the external programs, divided by four.
void ownVariant(benchmark::State& state) {
  const std::string photo = photoOfSize(kWorkW, kWorkH, ".bmp");
  if (photo.empty()) return state.SkipWithError("sample photo missing");
  const std::string out = folder().sub("variant");
  NoPrograms none;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(callSceneLift(photo, out));
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / 4);
  }
}
BENCHMARK(ownVariant)->Name("cutoutVariant/ownPipeline")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

}  // namespace

#endif  // PHOTOLINE_HAS_SceneLift
