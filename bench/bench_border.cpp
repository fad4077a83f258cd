// Border detection on a 4000 x 3000 photo beside Canny edges of its grey image.
#ifdef PHOTOLINE_HAS_FrameSense
#include <benchmark/benchmark.h>

#include <opencv2/imgproc.hpp>

#include "FrameSense/FrameSense.h"
#include "bench_support.h"

namespace {

using photoline::bench::haveSample;

// Objects on white with a dark frame drawn inside the edges.
const cv::Mat& framedPhoto() {
  static const cv::Mat framed = [] {
    // A cv::Mat copy shares its pixels, so without the clone the frame would be painted into the
    // image resizedSample hands out by reference, which other benchmarks may use too.
    cv::Mat big = photoline::bench::resizedSample("smarties.png").clone();
    // In a 4000 x 3000 photo the frame line lies 160 pixels in from left and right (3999 - 3839)
    // and 120 from top and bottom (2999 - 2879). A missing sample stays empty here, so haveSample
    // can skip the run.
    if (!big.empty()) cv::rectangle(big, {160, 120}, {3839, 2879}, cv::Scalar(30, 30, 30), 8);
    return big;
  }();
  return framed;
}

void borderBaseline(benchmark::State& state) {
  state.SetLabel("baseline: one Canny edge map of the grey photo");
  const cv::Mat& photo = framedPhoto();
  if (!haveSample(state, photo)) return;
  cv::Mat grey;
  // Converted before the loop, so the baseline's time is Canny alone.
  cv::cvtColor(photo, grey, cv::COLOR_BGR2GRAY);
  for (auto _ : state) {
    cv::Mat edges;
    cv::Canny(grey, edges, 20, 60, 3, false);
    benchmark::DoNotOptimize(edges.data);
  }
}
BENCHMARK(borderBaseline)->Name("border/baseline")->Unit(benchmark::kMillisecond);

void borderDetect(benchmark::State& state) {
  const cv::Mat& photo = framedPhoto();
  if (!haveSample(state, photo)) return;
  for (auto _ : state) {
    bool found = false;
    benchmark::DoNotOptimize(isBorder(photo, found));
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(borderDetect)->Name("border/isBorder")->Unit(benchmark::kMillisecond);

}  // namespace
#endif
