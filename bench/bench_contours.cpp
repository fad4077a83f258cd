// The cut-out's edge maps on a working image beside a bare Canny of it.
#ifdef PHOTOLINE_HAS_photoline_contours

#include <benchmark/benchmark.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "contours/edge_repair.h"

namespace {

// A 1000 x 750 working image made from a real photo of objects on white.
const cv::Mat& workImage() {
  static const cv::Mat work = [] {
    const cv::Mat photo = cv::imread(PHOTOLINE_SAMPLES "/smarties.png", cv::IMREAD_COLOR);
    cv::Mat w;
    if (!photo.empty()) cv::resize(photo, w, cv::Size(1000, 750), 0, 0, cv::INTER_LINEAR);
    return w;
  }();
  return work;
}

void cannyBaseline(benchmark::State& state) {
  const cv::Mat& work = workImage();
  if (work.empty()) {
    state.SkipWithError("sample photo missing");
    return;
  }
  cv::Mat edges;
  for (auto _ : state) {
    cv::Canny(work, edges, 30, 60, 3, false);
    benchmark::DoNotOptimize(edges.data);
  }
}
BENCHMARK(cannyBaseline)->Name("edgeMaps/baseline")->Unit(benchmark::kMillisecond);

void edgeMaps(benchmark::State& state) {
  const cv::Mat& work = workImage();
  if (work.empty()) {
    state.SkipWithError("sample photo missing");
    return;
  }
  for (auto _ : state) {
    const photoline::contours::EdgeMaps maps = photoline::contours::buildEdgeMaps(work, 0);
    benchmark::DoNotOptimize(maps.edgeMap.data);
  }
}
BENCHMARK(edgeMaps)->Name("edgeMaps/buildEdgeMaps")->Unit(benchmark::kMillisecond);

void edgeMapsBorderMode(benchmark::State& state) {
  const cv::Mat& work = workImage();
  if (work.empty()) {
    state.SkipWithError("sample photo missing");
    return;
  }
  for (auto _ : state) {
    const photoline::contours::EdgeMaps maps = photoline::contours::buildEdgeMaps(work, 1);
    benchmark::DoNotOptimize(maps.edgeMap.data);
  }
}
BENCHMARK(edgeMapsBorderMode)->Name("edgeMaps/buildEdgeMaps_borderMode")->Unit(benchmark::kMillisecond);

}  // namespace

#endif  // PHOTOLINE_HAS_photoline_contours
