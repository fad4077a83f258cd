// photoline check on 48 photos of 2000 x 1500 (several real photos, enlarged)
// at 1, 2, 4 and 8 jobs: the speed-up of the batch is the baseline's time over
// each case's.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>

#include "bench_support.h"
#include "common/run_program.h"
#include "common/temp_file.h"

namespace {

constexpr int kPhotos = 48;

struct Batch {
  std::string dir;
  std::vector<std::string> args;
  Batch() {
    std::string pattern = photoline::tempDirectory() + "/photoline-bench-XXXXXX";
    // mkdtemp replaces the X's inside pattern itself, so afterwards pattern holds the real folder
    // name.
    dir = mkdtemp(pattern.data()) ? pattern : "";
    const char* const samples[] = {"plant.jpg", "rocket.jpg", "astronaut.png", "smarties.png",
                                   "go-turns-two-280x360.jpeg", "yellow_rose.png"};
    args = {PHOTOLINE_PROGRAM, "check"};
    for (int i = 0; i < kPhotos; ++i) {
      // The index wraps over the six samples, so each is written 48 / 6 = 8 times; photo0, photo6
      // and photo12 all come from plant.jpg.
      const cv::Mat& big = photoline::bench::resizedSample(samples[i % 6], {2000, 1500});
      const std::string path = dir + "/photo" + std::to_string(i) + ".jpg";
      cv::imwrite(path, big);
      args.push_back(path);
    }
  }
  ~Batch() { photoline::runProgram({"rm", "-rf", dir}); }
};

Batch& batch() {
  // Built on the first call, which runBatch makes before its timed loop, and then shared by the
  // four cases. The photos are written once and removed at exit.
  static Batch b;
  return b;
}

void runBatch(benchmark::State& state) {
  const auto jobs = static_cast<int>(state.range(0));
  if (jobs == 1) state.SetLabel("baseline: the same batch with one job");
  // A copy, so the --jobs option of one case does not pile up in the shared argument list.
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
  // The counter is multiplied by the iterations and divided by the time: one batch of 48 photos in
  // 12 s shows as 4 photos/s.
  state.counters["photos/s"] = benchmark::Counter(kPhotos, benchmark::Counter::kIsIterationInvariantRate);
}

// Wall time is needed because the work happens in a child process, whose CPU time is not counted
// as this one's.
BENCHMARK(runBatch)->Name("check/baseline")->Arg(1)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(runBatch)->Name("check/jobs_2")->Arg(2)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(runBatch)->Name("check/jobs_4")->Arg(4)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(runBatch)->Name("check/jobs_8")->Arg(8)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace
