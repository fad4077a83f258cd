// Bag margins on a 4000 x 3000 photo beside reducing it to the working width.
#ifdef PHOTOLINE_HAS_BagPlacer
#include <benchmark/benchmark.h>

#include <string>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "BagPlacer/BagPlacer.h"

namespace {

constexpr int kWorkingWidth = 500;

// Objects on white, enlarged to a 12-megapixel photo.
const cv::Mat& photo() {
  static const cv::Mat image = [] {
    cv::Mat small = cv::imread(std::string(PHOTOLINE_SAMPLES) + "/smarties.png", cv::IMREAD_COLOR);
    cv::Mat large;
    if (!small.empty()) cv::resize(small, large, cv::Size(4000, 3000), 0, 0, cv::INTER_CUBIC);
    return large;
  }();
  return image;
}

void bagResizeBaseline(benchmark::State& state) {
  const cv::Mat& image = photo();
  if (image.empty()) return state.SkipWithError("sample photo missing");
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
  if (image.empty()) return state.SkipWithError("sample photo missing");
  RECT rect{};
  for (auto _ : state) {
    benchmark::DoNotOptimize(AligmentForBags(image, nullptr, -1, kWorkingWidth, rect));
    benchmark::DoNotOptimize(rect);
  }
}
BENCHMARK(bagMargins)->Name("bagMargins/AligmentForBags")->Unit(benchmark::kMillisecond);

}  // namespace
#endif
