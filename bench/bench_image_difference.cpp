// Difference picture of two large photos beside a plain absolute difference.
#ifdef PHOTOLINE_HAS_libPairCompare
#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "bench_support.h"
#include "libPairCompare/libPairCompare.h"

namespace {

struct PhotoPair {
  cv::Mat first, second;
};

// A photo and a retouched copy of it: noise on every pixel, a patch painted over.
const PhotoPair& photoPair() {
  static const PhotoPair pair = [] {
    PhotoPair p;
    // This shares pixels with the image resizedSample returns, which is fine as long as nothing
    // draws on first. The changes below go into second, which cv::add gives its own buffer.
    p.first = photoline::bench::resizedSample("astronaut.png", {4000, 3000}, cv::INTER_LINEAR);
    // Leaves both pictures empty when the sample is missing, so testing first alone is enough in
    // the benchmarks.
    if (p.first.empty()) return p;
    cv::Mat noise(p.first.size(), CV_8UC3);
    cv::RNG(3).fill(noise, cv::RNG::UNIFORM, 0, 8);
    // The noise runs from 0 to 7 and the sum saturates: 252 + 7 gives 255 and does not wrap
    // around.
    cv::add(p.first, noise, p.second);
    // Both corners are included, so the patch is 1501 x 1201 pixels, about 15 % of the photo.
    cv::rectangle(p.second, {1000, 800}, {2500, 2000}, cv::Scalar(30, 200, 90), cv::FILLED);
    return p;
  }();
  return pair;
}

void diffBaseline(benchmark::State& state) {
  state.SetLabel("baseline: OpenCV absdiff of the two photos");
  const PhotoPair& p = photoPair();
  if (!photoline::bench::haveSample(state, p.first)) return;
  cv::Mat out;
  for (auto _ : state) {
    cv::absdiff(p.first, p.second, out);
    benchmark::DoNotOptimize(out.data);
  }
}
BENCHMARK(diffBaseline)->Name("diffImages/baseline")->Unit(benchmark::kMillisecond);

void diffPicture(benchmark::State& state) {
  const PhotoPair& p = photoPair();
  if (!photoline::bench::haveSample(state, p.first)) return;
  cv::Mat out;
  for (auto _ : state) {
    benchmark::DoNotOptimize(diffImages(p.first, p.second, out, 12));
  }
}
BENCHMARK(diffPicture)->Name("diffImages/diffImages")->Unit(benchmark::kMillisecond);

}  // namespace
#endif  // PHOTOLINE_HAS_libPairCompare
