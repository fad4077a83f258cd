// The cut-out's edge maps on a working image beside a bare Canny of it.
#ifdef PHOTOLINE_HAS_photoline_contours

#include <benchmark/benchmark.h>

#include <opencv2/imgproc.hpp>

#include "bench_support.h"
#include "contours/edge_repair.h"

namespace {

using photoline::bench::haveSample;

// A 1000 x 750 working image made from a real photo of objects on white.
const cv::Mat& workImage() { return photoline::bench::resizedSample("smarties.png", {1000, 750}, cv::INTER_LINEAR); }

void cannyBaseline(benchmark::State& state) {
  const cv::Mat& work = workImage();
  if (!haveSample(state, work)) return;
  cv::Mat edges;
  for (auto _ : state) {
    cv::Canny(work, edges, 30, 60, 3, false);
    benchmark::DoNotOptimize(edges.data);
  }
}
BENCHMARK(cannyBaseline)->Name("edgeMaps/baseline")->Unit(benchmark::kMillisecond);

void edgeMaps(benchmark::State& state, int borderMode) {
  const cv::Mat& work = workImage();
  if (!haveSample(state, work)) return;
  for (auto _ : state) {
    const photoline::contours::EdgeMaps maps = photoline::contours::buildEdgeMaps(work, borderMode);
    benchmark::DoNotOptimize(maps.edgeMap.data);
  }
}

void edgeMapsDefault(benchmark::State& state) { edgeMaps(state, 0); }
BENCHMARK(edgeMapsDefault)->Name("edgeMaps/buildEdgeMaps")->Unit(benchmark::kMillisecond);

void edgeMapsBorderMode(benchmark::State& state) { edgeMaps(state, 1); }
BENCHMARK(edgeMapsBorderMode)->Name("edgeMaps/buildEdgeMaps_borderMode")->Unit(benchmark::kMillisecond);

}  // namespace

#endif  // PHOTOLINE_HAS_photoline_contours
