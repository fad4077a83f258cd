// AKAZE watermark matching on a 4000 x 3000 photo beside AKAZE detection of
// the photo alone (same settings).
#ifdef PHOTOLINE_HAS_OverlaySpotter
#include <benchmark/benchmark.h>

#include <vector>

#include <opencv2/features2d.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "OverlaySpotter/OverlaySpotter.h"

namespace {

cv::Mat logo() {
  cv::Mat small;
  cv::resize(cv::imread(PHOTOLINE_SAMPLES "/skimage_logo.png", cv::IMREAD_COLOR), small, cv::Size(200, 200), 0, 0,
             cv::INTER_AREA);
  return small;
}

cv::Mat markedPhoto() {
  cv::Mat big;
  cv::resize(cv::imread(PHOTOLINE_SAMPLES "/rocket.jpg", cv::IMREAD_COLOR), big, cv::Size(4000, 3000), 0, 0,
             cv::INTER_CUBIC);
  const cv::Mat mark = logo();
  mark.copyTo(big(cv::Rect(300, 200, mark.cols, mark.rows)));
  return big;
}

void watermarkBaseline(benchmark::State& state) {
  const cv::Mat photo = markedPhoto();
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
  const cv::Mat photo = markedPhoto();
  const cv::Mat mark = logo();
  for (auto _ : state) benchmark::DoNotOptimize(overlaySpotter(photo, mark, METHOD_AKAZE));
}
BENCHMARK(watermarkAkaze)->Name("watermark/overlaySpotter_akaze")->Unit(benchmark::kMillisecond);

}  // namespace
#endif
