// photoline check on 16 photos of 4000 x 3000: one job beside all cores.
#include <benchmark/benchmark.h>

#include <string>
#include <thread>
#include <vector>

#include <opencv2/imgcodecs.hpp>

#include "bench_support.h"
#include "common/run_program.h"
#include "common/temp_file.h"

namespace {

constexpr int kPhotos = 16;

struct Batch {
  std::string dir;
  std::vector<std::string> args;
  Batch() {
    std::string pattern = photoline::tempDirectory() + "/photoline-bench-XXXXXX";
    dir = mkdtemp(pattern.data()) ? pattern : "";
    const cv::Mat& big = photoline::bench::resizedSample("go-turns-two-280x360.jpeg");
    args = {PHOTOLINE_PROGRAM, "check"};
    for (int i = 0; i < kPhotos; ++i) {
      const std::string path = dir + "/photo" + std::to_string(i) + ".jpg";
      cv::imwrite(path, big);
      args.push_back(path);
    }
  }
  ~Batch() { photoline::runProgram({"rm", "-rf", dir}); }
};

Batch& batch() {
  static Batch b;
  return b;
}

void runBatch(benchmark::State& state, unsigned jobs) {
  auto args = batch().args;
  args.push_back("--jobs");
  args.push_back(std::to_string(jobs));
  photoline::RunOptions options;
  options.stdoutFile = "/dev/null";
  options.stderrFile = "/dev/null";
  for (auto _ : state) {
    const auto r = photoline::runProgram(args, options);
    if (!r.started) state.SkipWithError(r.error.c_str());
  }
  state.counters["photos/s"] = benchmark::Counter(kPhotos, benchmark::Counter::kIsIterationInvariantRate);
}

void checkOneJob(benchmark::State& state) { runBatch(state, 1); }
void checkAllCores(benchmark::State& state) { runBatch(state, std::max(1u, std::thread::hardware_concurrency())); }

BENCHMARK(checkOneJob)->Name("check/baseline")->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(checkAllCores)->Name("check/all_cores")->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace
