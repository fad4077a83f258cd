// Bag margins on a 4000 x 3000 photo beside the shortest way to margins: reduce
// to the working width, mask the corner colour, take the box of the rest.
#ifdef PHOTOLINE_HAS_BagPlacer
#include <benchmark/benchmark.h>

#include <vector>

#include <opencv2/imgproc.hpp>

#include "BagPlacer/BagPlacer.h"
#include "bench_support.h"

namespace {

using photoline::bench::haveSample;

constexpr int kWorkingWidth = 500;

// Objects on white, enlarged to a 12-megapixel photo.
const cv::Mat& photo() { return photoline::bench::resizedSample("smarties.png"); }

void bagResizeBaseline(benchmark::State& state) {
  state.SetLabel("baseline: resize to the working width, mask the corner colour, box of the rest");
  const cv::Mat& image = photo();
  if (!haveSample(state, image)) return;
  cv::Mat working, background;
  for (auto _ : state) {
    cv::resize(image, working, cv::Size(kWorkingWidth, image.rows * kWorkingWidth / image.cols), 0, 0,
               cv::INTER_LINEAR);
    const cv::Vec3b corner = working.at<cv::Vec3b>(0, 0);
    const cv::Scalar lo(corner[0] - 20, corner[1] - 20, corner[2] - 20), hi(corner[0] + 20, corner[1] + 20, corner[2] + 20);
    cv::inRange(working, lo, hi, background);
    std::vector<cv::Point> object;
    cv::findNonZero(~background, object);
    const cv::Rect box = object.empty() ? cv::Rect() : cv::boundingRect(object);
    benchmark::DoNotOptimize(box);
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
