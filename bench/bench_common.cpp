// Shared helpers: flattening an alpha image beside a plain channel conversion.
#include <benchmark/benchmark.h>

#include <opencv2/imgproc.hpp>

#include "common/flatten_alpha.h"

namespace {

cv::Mat randomBgra(int w, int h) {
  cv::Mat m(h, w, CV_8UC4);
  // The fixed seed gives both benchmarks the same pixels. The upper bound of fill is exclusive, so
  // all four channels, alpha included, run from 0 to 255.
  cv::RNG rng(7);
  rng.fill(m, cv::RNG::UNIFORM, 0, 256);
  return m;
}

void flattenBaseline(benchmark::State& state) {
  state.SetLabel("baseline: OpenCV BGRA to BGR conversion");
  const cv::Mat in = randomBgra(2000, 1500);
  // Kept outside the loop: cvtColor reuses a buffer of the right size and type, so the baseline
  // pays for its allocation only once.
  cv::Mat out;
  for (auto _ : state) {
    cv::cvtColor(in, out, cv::COLOR_BGRA2BGR);
    benchmark::DoNotOptimize(out.data);
  }
}
BENCHMARK(flattenBaseline)->Name("flattenAlpha/baseline")->Unit(benchmark::kMillisecond);

void flattenCandidate(benchmark::State& state) {
  const cv::Mat in = randomBgra(2000, 1500);
  for (auto _ : state) {
    cv::Mat out = photoline::flattenAlpha(in);
    benchmark::DoNotOptimize(out.data);
  }
}
BENCHMARK(flattenCandidate)->Name("flattenAlpha/flattenAlpha")->Unit(benchmark::kMillisecond);

}  // namespace
