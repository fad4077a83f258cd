// Border detection on a 4000 x 3000 photo beside Canny edges of its grey image.
#ifdef PHOTOLINE_HAS_FrameSense
#include <benchmark/benchmark.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "FrameSense/FrameSense.h"

namespace {

cv::Mat framedPhoto() {
  cv::Mat big;
  cv::resize(cv::imread(PHOTOLINE_SAMPLES "/smarties.png", cv::IMREAD_COLOR), big, cv::Size(4000, 3000), 0, 0,
             cv::INTER_CUBIC);
  cv::rectangle(big, {160, 120}, {3839, 2879}, cv::Scalar(30, 30, 30), 8);
  return big;
}

void borderBaseline(benchmark::State& state) {
  const cv::Mat photo = framedPhoto();
  cv::Mat grey;
  cv::cvtColor(photo, grey, cv::COLOR_BGR2GRAY);
  for (auto _ : state) {
    cv::Mat edges;
    cv::Canny(grey, edges, 20, 60, 3, false);
    benchmark::DoNotOptimize(edges.data);
  }
}
BENCHMARK(borderBaseline)->Name("border/baseline")->Unit(benchmark::kMillisecond);

void borderDetect(benchmark::State& state) {
  const cv::Mat photo = framedPhoto();
  for (auto _ : state) {
    bool found = false;
    benchmark::DoNotOptimize(isBorder(photo, found));
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(borderDetect)->Name("border/isBorder")->Unit(benchmark::kMillisecond);

}  // namespace
#endif
