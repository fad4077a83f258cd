// Background rate of a 4000 x 3000 product photo in found-colour mode beside a
// plain pass that sums the bytes of the same border-frame pixels.
#ifdef PHOTOLINE_HAS_ReadyScan
#include <benchmark/benchmark.h>

#include <cstdint>

#include <opencv2/core.hpp>

#include "ReadyScan/ReadyScan.h"
#include "bench_support.h"

namespace {

using photoline::bench::haveSample;
using photoline::bench::resizedSample;

// A real product photo (plush toy on a plain background), enlarged.
constexpr const char* kProductPhoto = "go-turns-two-280x360.jpeg";

// Every pixel a random colour: nearly every frame pixel is a distinct key.
cv::Mat bigNoise() {
  cv::Mat noise(3000, 4000, CV_8UC3);
  cv::RNG rng(99);
  rng.fill(noise, cv::RNG::UNIFORM, 0, 256);
  return noise;
}

void frameSumBaseline(benchmark::State& state) {
  state.SetLabel("baseline: one pass summing the border frame bytes");
  const cv::Mat& photo = resizedSample(kProductPhoto);
  if (!haveSample(state, photo)) return;
  const int w = photo.cols, h = photo.rows, rowBand = h / 5, colBand = w / 5;
  for (auto _ : state) {
    std::uint64_t sum = 0;
    auto add = [&](const uchar* p, int pixels) {
      for (int i = 0; i < 3 * pixels; ++i) sum += p[i];
    };
    for (int y = 0; y < h; ++y) {
      const uchar* row = photo.ptr<uchar>(y);
      if (y <= rowBand || y >= h - rowBand) {
        add(row, w);
      } else {
        add(row, colBand + 1);
        add(row + 3 * (w - colBand), colBand);
      }
    }
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(frameSumBaseline)->Name("backgroundRate/baseline")->Unit(benchmark::kMillisecond);

void foundColor(benchmark::State& state, const cv::Mat& photo, int tolerance) {
  if (!haveSample(state, photo)) return;
  setParams(false, 255, 255, 255, tolerance);
  float rate = 0;
  for (auto _ : state) {
    detectBackgroundRate(photo, nullptr, rate);
    benchmark::DoNotOptimize(rate);
  }
}

void foundColorD0(benchmark::State& state) { foundColor(state, resizedSample(kProductPhoto), 0); }
BENCHMARK(foundColorD0)->Name("backgroundRate/foundColor_colorDiff0")->Unit(benchmark::kMillisecond);

void foundColorD5(benchmark::State& state) { foundColor(state, resizedSample(kProductPhoto), 5); }
BENCHMARK(foundColorD5)->Name("backgroundRate/foundColor_colorDiff5")->Unit(benchmark::kMillisecond);

// The hardest input for the colour count, for reference.
void foundColorNoise(benchmark::State& state) { foundColor(state, bigNoise(), 5); }
BENCHMARK(foundColorNoise)->Name("backgroundRate/foundColor_colorDiff5_noise")->Unit(benchmark::kMillisecond);

}  // namespace
#endif  // PHOTOLINE_HAS_ReadyScan
