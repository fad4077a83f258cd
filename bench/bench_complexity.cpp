// Corner score of a 4000 x 3000 photo beside the cheapest look at its
// outline: the same reduction to 800 pixels plus one Canny.
#ifdef PHOTOLINE_HAS_IntricacyGauge
#include <benchmark/benchmark.h>

#include <opencv2/imgproc.hpp>

#include "IntricacyGauge/IntricacyGauge.h"
#include "bench_support.h"

namespace {

using photoline::bench::haveSample;

// A real product photo (plush toy on a plain background), enlarged.
const cv::Mat& bigPhoto() { return photoline::bench::resizedSample("go-turns-two-280x360.jpeg"); }

void complexityBaseline(benchmark::State& state) {
  state.SetLabel("baseline: resize to 800 x 600 and one Canny edge map");
  const cv::Mat& photo = bigPhoto();
  if (!haveSample(state, photo)) return;
  for (auto _ : state) {
    cv::Mat work, edges;
    cv::resize(photo, work, cv::Size(800, 600), 0, 0, cv::INTER_LINEAR);
    cv::Canny(work, edges, 30, 90, 3, false);
    benchmark::DoNotOptimize(edges.data);
  }
}
BENCHMARK(complexityBaseline)->Name("complexity/baseline")->Unit(benchmark::kMillisecond);

void complexityGauge(benchmark::State& state) {
  const cv::Mat& photo = bigPhoto();
  if (!haveSample(state, photo)) return;
  // The gauge's diagnostic lines would break up the report.
  const photoline::bench::QuietStdout quiet;
  for (auto _ : state) {
    int score = 0;
    benchmark::DoNotOptimize(IntricacyGauge(photo, score));
    benchmark::DoNotOptimize(score);
  }
}
BENCHMARK(complexityGauge)->Name("complexity/IntricacyGauge")->Unit(benchmark::kMillisecond);

}  // namespace
#endif
