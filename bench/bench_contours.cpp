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
  state.SetLabel("baseline: one Canny edge map of the working image");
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

// A busier real photo (a plant, many short contours) at the cut-out's 1000
// pixels: the length filter draws every one of its contours.
void edgeMapsBusy(benchmark::State& state) {
  const cv::Mat& work = photoline::bench::resizedSample("plant.jpg", {1000, 666}, cv::INTER_LINEAR);
  if (!haveSample(state, work)) return;
  for (auto _ : state) {
    const photoline::contours::EdgeMaps maps = photoline::contours::buildEdgeMaps(work, 0);
    benchmark::DoNotOptimize(maps.edgeMap.data);
  }
}
BENCHMARK(edgeMapsBusy)->Name("edgeMaps/buildEdgeMaps_busyPhoto")->Unit(benchmark::kMillisecond);

// The complexity gauge's pruning on its 800 x 600 repaired map of a real
// product photo (one large outline component with a few hundred endpoints).
void pruneGaugeMap(benchmark::State& state) {
  const cv::Mat& big = photoline::bench::resizedSample("go-turns-two-280x360.jpeg");
  if (!haveSample(state, big)) return;
  cv::Mat work, edges;
  cv::resize(big, work, cv::Size(800, 600), 0, 0, cv::INTER_LINEAR);
  cv::blur(work, work, cv::Size(3, 3));
  cv::Canny(work, edges, 30, 90, 3, false);
  edges = photoline::contours::bridgeEndpoints(edges, 6);
  edges = photoline::contours::extendEndpoints(edges, 15);
  edges = photoline::contours::keepLongContours(edges, 40);
  const cv::Mat noLabels = cv::Mat::zeros(edges.size(), CV_8UC3);
  for (auto _ : state) {
    const cv::Mat pruned = photoline::contours::pruneLooseFragments(edges, edges, noLabels, 40);
    benchmark::DoNotOptimize(pruned.data);
  }
}
BENCHMARK(pruneGaugeMap)->Name("edgeMaps/pruneLooseFragments_gauge")->Unit(benchmark::kMillisecond);

}  // namespace

#endif  // PHOTOLINE_HAS_photoline_contours
