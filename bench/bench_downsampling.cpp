// Area resampling of a large photo beside OpenCV's own area resize.
#ifdef PHOTOLINE_HAS_Downsizer
#include <benchmark/benchmark.h>

#include <string>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "Downsizer/Downsizer.h"
#include "common/paths.h"
#include "common/temp_file.h"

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

void downsizerBaseline(benchmark::State& state) {
  const cv::Mat& photo = largePhoto();
  cv::Mat out;
  for (auto _ : state) {
    cv::resize(photo, out, cv::Size(1000, 750), 0, 0, cv::INTER_AREA);
    benchmark::DoNotOptimize(out.data);
  }
}
BENCHMARK(downsizerBaseline)->Name("Downsizer/baseline")->Unit(benchmark::kMillisecond);

// The export writes its result: into a BMP so that encoding costs little.
void downsizerArea(benchmark::State& state) {
  const cv::Mat& photo = largePhoto();
  auto file = photoline::TempFile::create("photoline-bench-", ".bmp");
  if (!file) {
    state.SkipWithError("no temporary file");
    return;
  }
  std::wstring out = photoline::widenPath(file->path());
  for (auto _ : state) benchmark::DoNotOptimize(Downsizer(photo, out.data(), 1000, zkResamplingArea));
}
BENCHMARK(downsizerArea)->Name("Downsizer/Downsizer")->Unit(benchmark::kMillisecond);

}  // namespace
#endif  // PHOTOLINE_HAS_Downsizer
