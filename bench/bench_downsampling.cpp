// Area resampling of a large photo beside OpenCV's own area resize.
#ifdef PHOTOLINE_HAS_Downsizer
#include <benchmark/benchmark.h>

#include <string>

#include <opencv2/imgproc.hpp>

#include "Downsizer/Downsizer.h"
#include "bench_support.h"
#include "common/paths.h"
#include "common/temp_file.h"

namespace {

using photoline::bench::haveSample;

const cv::Mat& largePhoto() { return photoline::bench::resizedSample("astronaut.png", {4000, 3000}, cv::INTER_LINEAR); }

void downsizerBaseline(benchmark::State& state) {
  state.SetLabel("baseline: OpenCV area resize to 1000 x 750");
  const cv::Mat& photo = largePhoto();
  if (!haveSample(state, photo)) return;
  cv::Mat out;
  for (auto _ : state) {
    // From 4000 x 3000 this is a factor of four each way, so area resampling averages a block of 4
    // x 4 = 16 source pixels into each output pixel.
    cv::resize(photo, out, cv::Size(1000, 750), 0, 0, cv::INTER_AREA);
    benchmark::DoNotOptimize(out.data);
  }
}
BENCHMARK(downsizerBaseline)->Name("Downsizer/baseline")->Unit(benchmark::kMillisecond);

// The export writes its result: into a BMP so that encoding costs little.
void downsizerArea(benchmark::State& state) {
  const cv::Mat& photo = largePhoto();
  if (!haveSample(state, photo)) return;
  // The file is created once, before the timing starts, and each iteration writes to the same
  // path.
  auto file = photoline::TempFile::create("photoline-bench-", ".bmp");
  if (!file) {
    state.SkipWithError("no temporary file");
    return;
  }
  // Held in a named, non-const string because the export takes a pointer to writable wide
  // characters, which must stay valid for the whole loop.
  std::wstring out = photoline::widenPath(file->path());
  for (auto _ : state) benchmark::DoNotOptimize(Downsizer(photo, out.data(), 1000, zkResamplingArea));
}
BENCHMARK(downsizerArea)->Name("Downsizer/Downsizer")->Unit(benchmark::kMillisecond);

}  // namespace
#endif  // PHOTOLINE_HAS_Downsizer
