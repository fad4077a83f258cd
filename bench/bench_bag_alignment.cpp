// Bag margins on a 4000 x 3000 photo beside reducing it to the working width.
#ifdef PHOTOLINE_HAS_BagPlacer
#include <benchmark/benchmark.h>

#include <opencv2/imgproc.hpp>

#include "BagPlacer/BagPlacer.h"
#include "bench_support.h"

namespace {

using photoline::bench::haveSample;

constexpr int kWorkingWidth = 500;

// Objects on white, enlarged to a 12-megapixel photo.
const cv::Mat& photo() { return photoline::bench::resizedSample("smarties.png"); }

void bagResizeBaseline(benchmark::State& state) {
  const cv::Mat& image = photo();
  if (!haveSample(state, image)) return;
  cv::Mat working;
  for (auto _ : state) {
    cv::resize(image, working, cv::Size(kWorkingWidth, image.rows * kWorkingWidth / image.cols), 0, 0,
               cv::INTER_LINEAR);
    benchmark::DoNotOptimize(working.data);
  }
}
BENCHMARK(bagResizeBaseline)->Name("bagMargins/baseline")->Unit(benchmark::kMillisecond);

void bagMargins(benchmark::State& state) {
  const cv::Mat& image = photo();
  if (!haveSample(state, image)) return;
  RECT rect{};
  for (auto _ : state) {
    benchmark::DoNotOptimize(AligmentForBags(image, nullptr, -1, kWorkingWidth, rect));
    benchmark::DoNotOptimize(rect);
  }
}
BENCHMARK(bagMargins)->Name("bagMargins/AligmentForBags")->Unit(benchmark::kMillisecond);

}  // namespace
#endif
