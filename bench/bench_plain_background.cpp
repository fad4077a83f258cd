// The plain-background checks on a 4000 x 3000 photo, beside one flood fill of it.
#ifdef PHOTOLINE_HAS_FlatSurround
#include <benchmark/benchmark.h>

#include <opencv2/imgproc.hpp>

#include "FlatSurround/FlatSurround.h"
#include "bench_support.h"

namespace {

using photoline::bench::haveSample;

const cv::Mat& photo() { return photoline::bench::resizedSample("go-turns-two-280x360.jpeg"); }

// One background fill from the corner, as the check makes it.
void plainBackgroundBaseline(benchmark::State& state) {
  state.SetLabel("baseline: one mask-only flood fill of the photo from its corner");
  cv::Mat image = photo();  // the fill only marks its mask: the photo is not written
  if (!haveSample(state, image)) return;
  for (auto _ : state) {
    cv::Mat mask = cv::Mat::zeros(image.rows + 2, image.cols + 2, CV_8UC1);
    const int area = cv::floodFill(image, mask, {0, 0}, cv::Scalar(0, 0, 255), nullptr, cv::Scalar::all(16),
                                   cv::Scalar::all(16), 4 | (255 << 8) | cv::FLOODFILL_FIXED_RANGE | cv::FLOODFILL_MASK_ONLY);
    benchmark::DoNotOptimize(area);
  }
}
BENCHMARK(plainBackgroundBaseline)->Name("plainBackground/baseline")->Unit(benchmark::kMillisecond);

void plainBackgroundCurrent(benchmark::State& state) {
  const cv::Mat& image = photo();
  if (!haveSample(state, image)) return;
  for (auto _ : state) {
    cv::Mat mask;
    benchmark::DoNotOptimize(checkFlatSurround(image, nullptr, 0, mask));
  }
}
BENCHMARK(plainBackgroundCurrent)->Name("plainBackground/checkFlatSurround")->Unit(benchmark::kMillisecond);

// A potted plant on a studio background: the border stage scores below 10, so
// the 81-point grid stage runs too.
void plainBackgroundGridStage(benchmark::State& state) {
  const cv::Mat& image = photoline::bench::resizedSample("plant.jpg");
  if (!haveSample(state, image)) return;
  for (auto _ : state) {
    cv::Mat mask;
    benchmark::DoNotOptimize(checkFlatSurround(image, nullptr, 0, mask));
  }
}
BENCHMARK(plainBackgroundGridStage)->Name("plainBackground/checkFlatSurround_grid_stage")->Unit(benchmark::kMillisecond);

void plainBackgroundLegacy(benchmark::State& state) {
  const cv::Mat& image = photo();
  if (!haveSample(state, image)) return;
  for (auto _ : state) benchmark::DoNotOptimize(checkFlatSurround_old(image, nullptr, 10));
}
BENCHMARK(plainBackgroundLegacy)->Name("plainBackground/checkFlatSurround_old")->Unit(benchmark::kMillisecond);

// Noise at tolerance 0: a label for almost every one of the 12 million pixels.
void plainBackgroundLegacyNoise(benchmark::State& state) {
  cv::Mat noise(3000, 4000, CV_8UC3);
  cv::randu(noise, 0, 256);
  for (auto _ : state) benchmark::DoNotOptimize(checkFlatSurround_old(noise, nullptr, 0));
}
BENCHMARK(plainBackgroundLegacyNoise)->Name("plainBackground/checkFlatSurround_old_noise")->Unit(benchmark::kMillisecond);

}  // namespace
#endif  // PHOTOLINE_HAS_FlatSurround
