// Skin share of a large photo beside the colour conversion it starts with.
#ifdef PHOTOLINE_HAS_PersonaFinder
#include <benchmark/benchmark.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "PersonaFinder/PersonaFinder.h"

namespace {

const cv::Mat& largePhoto() {
  static const cv::Mat photo = [] {
    cv::Mat small = cv::imread(PHOTOLINE_SAMPLES "/astronaut.png", cv::IMREAD_COLOR);
    cv::Mat big;
    cv::resize(small, big, cv::Size(4000, 3000), 0, 0, cv::INTER_LINEAR);
    return big;
  }();
  return photo;
}

void skinBaseline(benchmark::State& state) {
  const cv::Mat& photo = largePhoto();
  cv::Mat out;
  for (auto _ : state) {
    cv::cvtColor(photo, out, cv::COLOR_BGR2YCrCb);
    benchmark::DoNotOptimize(out.data);
  }
}
BENCHMARK(skinBaseline)->Name("HaveSkin/baseline")->Unit(benchmark::kMillisecond);

void skinHaveSkin(benchmark::State& state) {
  const cv::Mat& photo = largePhoto();
  for (auto _ : state) {
    bool hasSkin = false;
    int percent = 0;
    benchmark::DoNotOptimize(HaveSkin(photo, hasSkin, percent));
  }
}
BENCHMARK(skinHaveSkin)->Name("HaveSkin/HaveSkin")->Unit(benchmark::kMillisecond);

}  // namespace
#endif  // PHOTOLINE_HAS_PersonaFinder
