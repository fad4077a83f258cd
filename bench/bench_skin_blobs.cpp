// Skin share of a large photo beside the colour conversion it starts with.
#ifdef PHOTOLINE_HAS_PersonaFinder
#include <benchmark/benchmark.h>

#include <opencv2/imgproc.hpp>

#include "PersonaFinder/PersonaFinder.h"
#include "bench_support.h"

namespace {

using photoline::bench::haveSample;

// Both cases get the same cached picture, and they ask for it before their loops, so decoding and
// enlarging the sample stay out of the measured time.
const cv::Mat& largePhoto() { return photoline::bench::resizedSample("astronaut.png", {4000, 3000}, cv::INTER_LINEAR); }

void skinBaseline(benchmark::State& state) {
  state.SetLabel("baseline: one YCrCb conversion of the photo");
  const cv::Mat& photo = largePhoto();
  if (!haveSample(state, photo)) return;
  // Declared outside the loop so that the first conversion allocates the buffer and later ones
  // reuse it: the baseline times the conversion, not repeated allocation.
  cv::Mat out;
  for (auto _ : state) {
    cv::cvtColor(photo, out, cv::COLOR_BGR2YCrCb);
    benchmark::DoNotOptimize(out.data);
  }
}
BENCHMARK(skinBaseline)->Name("HaveSkin/baseline")->Unit(benchmark::kMillisecond);

void skinHaveSkin(benchmark::State& state) {
  const cv::Mat& photo = largePhoto();
  if (!haveSample(state, photo)) return;
  for (auto _ : state) {
    // Both results start afresh in each iteration, so no call sees values left by the one before.
    bool hasSkin = false;
    int percent = 0;
    benchmark::DoNotOptimize(HaveSkin(photo, hasSkin, percent));
  }
}
BENCHMARK(skinHaveSkin)->Name("HaveSkin/HaveSkin")->Unit(benchmark::kMillisecond);

}  // namespace
#endif  // PHOTOLINE_HAS_PersonaFinder
