// The plain-background checks on a 4000 x 3000 photo, beside one flood fill of it.
#ifdef PHOTOLINE_HAS_FlatSurround
#include <benchmark/benchmark.h>

#include <string>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "FlatSurround/FlatSurround.h"

namespace {

const cv::Mat& photo() {
  static const cv::Mat big = [] {
    const cv::Mat sample = cv::imread(std::string(PHOTOLINE_SAMPLES) + "/go-turns-two-280x360.jpeg");
    cv::Mat resized;
    cv::resize(sample, resized, {4000, 3000}, 0, 0, cv::INTER_CUBIC);
    return resized;
  }();
  return big;
}

// One background fill from the corner, as the check makes it.
void plainBackgroundBaseline(benchmark::State& state) {
  cv::Mat image = photo();
  for (auto _ : state) {
    cv::Mat mask = cv::Mat::zeros(image.rows + 2, image.cols + 2, CV_8UC1);
    const int area = cv::floodFill(image, mask, {0, 0}, cv::Scalar(0, 0, 255), nullptr, cv::Scalar::all(16),
                                   cv::Scalar::all(16), 4 | (255 << 8) | cv::FLOODFILL_FIXED_RANGE | cv::FLOODFILL_MASK_ONLY);
    benchmark::DoNotOptimize(area);
  }
}
BENCHMARK(plainBackgroundBaseline)->Name("plainBackground/baseline")->Unit(benchmark::kMillisecond);

void plainBackgroundCurrent(benchmark::State& state) {
  const cv::Mat image = photo();
  for (auto _ : state) {
    cv::Mat mask;
    benchmark::DoNotOptimize(checkFlatSurround(image, nullptr, 0, mask));
  }
}
BENCHMARK(plainBackgroundCurrent)->Name("plainBackground/checkFlatSurround")->Unit(benchmark::kMillisecond);

void plainBackgroundLegacy(benchmark::State& state) {
  const cv::Mat image = photo();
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
