// AKAZE watermark matching on a 4000 x 3000 photo beside AKAZE detection of
// the photo alone (same settings).
#ifdef PHOTOLINE_HAS_OverlaySpotter
#include <benchmark/benchmark.h>

#include <vector>

#include <opencv2/features2d.hpp>
#include <opencv2/imgproc.hpp>

#include "OverlaySpotter/OverlaySpotter.h"
#include "bench_support.h"

namespace {

using photoline::bench::haveSample;

// The watermark: a logo shrunk to 200 x 200.
const cv::Mat& logo() { return photoline::bench::resizedSample("skimage_logo.png", {200, 200}, cv::INTER_AREA); }

// A large photo with the logo pasted in near its top left corner.
const cv::Mat& markedPhoto() {
  static const cv::Mat marked = [] {
    const cv::Mat& mark = logo();
    if (mark.empty()) return cv::Mat();
    cv::Mat big = photoline::bench::resizedSample("rocket.jpg").clone();
    if (!big.empty()) mark.copyTo(big(cv::Rect(300, 200, mark.cols, mark.rows)));
    return big;
  }();
  return marked;
}

void watermarkBaseline(benchmark::State& state) {
  state.SetLabel("baseline: AKAZE features of the photo alone");
  const cv::Mat& photo = markedPhoto();
  if (!haveSample(state, photo)) return;
  const auto akaze = cv::AKAZE::create(cv::AKAZE::DESCRIPTOR_MLDB, 0, 3, 0.001f, 4, 4, cv::KAZE::DIFF_PM_G2);
  for (auto _ : state) {
    std::vector<cv::KeyPoint> points;
    cv::Mat descriptors;
    akaze->detectAndCompute(photo, cv::noArray(), points, descriptors);
    benchmark::DoNotOptimize(points.data());
  }
}
BENCHMARK(watermarkBaseline)->Name("watermark/baseline")->Unit(benchmark::kMillisecond);

void watermarkAkaze(benchmark::State& state) {
  const cv::Mat& photo = markedPhoto();
  const cv::Mat& mark = logo();
  if (!haveSample(state, photo)) return;  // empty without the logo too
  for (auto _ : state) benchmark::DoNotOptimize(overlaySpotter(photo, mark, METHOD_AKAZE));
}
BENCHMARK(watermarkAkaze)->Name("watermark/overlaySpotter_akaze")->Unit(benchmark::kMillisecond);

}  // namespace
#endif
