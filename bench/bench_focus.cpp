// Focus grade of a 4000 x 3000 photo beside the usual quick focus measure: the
// variance of the Laplacian of the same 1000 x 750 green channel.
#ifdef PHOTOLINE_HAS_SharpnessProbe
#include <benchmark/benchmark.h>

#include <opencv2/imgproc.hpp>

#include "SharpnessProbe/SharpnessProbe.h"
#include "bench_support.h"

namespace {

using photoline::bench::haveSample;

const cv::Mat& bigPhoto() { return photoline::bench::resizedSample("astronaut.png"); }

void focusBaseline(benchmark::State& state) {
  state.SetLabel("baseline: resize, one Laplacian and its standard deviation");
  const cv::Mat& photo = bigPhoto();
  if (!haveSample(state, photo)) return;
  for (auto _ : state) {
    cv::Mat working, green, laplacian;
    cv::resize(photo, working, cv::Size(1000, 750), 0, 0, cv::INTER_LINEAR);
    // OpenCV keeps colour in blue, green, red order, so channel 1 is green.
    cv::extractChannel(working, green, 1);
    // The Laplacian has negative values on one side of an edge. A floating-point result keeps
    // them, where 8 bits would clip them to zero and distort the spread.
    cv::Laplacian(green, laplacian, CV_64F);
    cv::Scalar mean, stddev;
    cv::meanStdDev(laplacian, mean, stddev);
    // With one channel only the first element is filled. It is the standard deviation; the
    // variance is its square, so 12 here means a variance of 144.
    benchmark::DoNotOptimize(stddev[0]);
  }
}
BENCHMARK(focusBaseline)->Name("focus/baseline")->Unit(benchmark::kMillisecond);

void focusGrade(benchmark::State& state) {
  const cv::Mat& photo = bigPhoto();
  if (!haveSample(state, photo)) return;
  for (auto _ : state) benchmark::DoNotOptimize(SharpnessProbeNew(photo));
}
BENCHMARK(focusGrade)->Name("focus/SharpnessProbeNew")->Unit(benchmark::kMillisecond);

}  // namespace
#endif
