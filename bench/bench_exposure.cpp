// Exposure levels of a 4000 x 3000 photo beside a plain histogram of its grey image.
#ifdef PHOTOLINE_HAS_LightMeter
#include <benchmark/benchmark.h>

#include <opencv2/imgproc.hpp>

#include "LightMeter/LightMeter.h"
#include "bench_support.h"

namespace {

using photoline::bench::haveSample;

const cv::Mat& bigPhoto() { return photoline::bench::resizedSample("smarties.png"); }

void exposureBaseline(benchmark::State& state) {
  state.SetLabel("baseline: grey conversion and a 256-bin histogram");
  const cv::Mat& photo = bigPhoto();
  if (!haveSample(state, photo)) return;
  const int channels[] = {0};
  const int bins[] = {256};
  // The upper limit is exclusive, so it has to be 256 for white (255) to be counted. With 256 bins
  // each grey value gets a bin of its own.
  const float range[] = {0, 256};
  const float* ranges[] = {range};
  for (auto _ : state) {
    // The grey conversion belongs to the measured work, since exprosureLevel is also handed the
    // colour photo and not a grey one.
    cv::Mat grey, hist;
    cv::cvtColor(photo, grey, cv::COLOR_BGR2GRAY);
    cv::calcHist(&grey, 1, channels, cv::Mat(), hist, 1, bins, ranges);
    benchmark::DoNotOptimize(hist.data);
  }
}
BENCHMARK(exposureBaseline)->Name("exposure/baseline")->Unit(benchmark::kMillisecond);

void exposureLevels(benchmark::State& state) {
  const cv::Mat& photo = bigPhoto();
  if (!haveSample(state, photo)) return;
  for (auto _ : state) {
    int over = 0, under = 0;
    benchmark::DoNotOptimize(exprosureLevel(photo, nullptr, over, under));
    // The sum uses both output values in one call, so the compiler cannot drop either as unused.
    benchmark::DoNotOptimize(over + under);
  }
}
BENCHMARK(exposureLevels)->Name("exposure/exprosureLevel")->Unit(benchmark::kMillisecond);

}  // namespace
#endif
