// Corner score of a 4000 x 3000 photo beside the cheapest look at its
// outline: the same reduction to 800 pixels plus one Canny.
#ifdef PHOTOLINE_HAS_IntricacyGauge
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "IntricacyGauge/IntricacyGauge.h"

namespace {

// A real product photo (plush toy on a plain background), enlarged.
cv::Mat bigPhoto() {
  const cv::Mat photo = cv::imread(PHOTOLINE_SAMPLES "/go-turns-two-280x360.jpeg", cv::IMREAD_COLOR);
  cv::Mat big;
  if (!photo.empty()) cv::resize(photo, big, cv::Size(4000, 3000), 0, 0, cv::INTER_CUBIC);
  return big;
}

// The gauge's diagnostic lines go to /dev/null while a case runs, so that
// the report stays readable.
class QuietStdout {
 public:
  QuietStdout() {
    std::fflush(stdout);
    saved_ = dup(STDOUT_FILENO);
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved_ >= 0 && null >= 0) dup2(null, STDOUT_FILENO);
    if (null >= 0) close(null);
  }
  ~QuietStdout() {
    std::fflush(stdout);
    if (saved_ >= 0) {
      dup2(saved_, STDOUT_FILENO);
      close(saved_);
    }
  }
  QuietStdout(const QuietStdout&) = delete;
  QuietStdout& operator=(const QuietStdout&) = delete;

 private:
  int saved_ = -1;
};

void complexityBaseline(benchmark::State& state) {
  const cv::Mat photo = bigPhoto();
  if (photo.empty()) {
    state.SkipWithError("sample photo missing");
    return;
  }
  for (auto _ : state) {
    cv::Mat work, edges;
    cv::resize(photo, work, cv::Size(800, 600), 0, 0, cv::INTER_LINEAR);
    cv::Canny(work, edges, 30, 90, 3, false);
    benchmark::DoNotOptimize(edges.data);
  }
}
BENCHMARK(complexityBaseline)->Name("complexity/baseline")->Unit(benchmark::kMillisecond);

void complexityGauge(benchmark::State& state) {
  const cv::Mat photo = bigPhoto();
  if (photo.empty()) {
    state.SkipWithError("sample photo missing");
    return;
  }
  const QuietStdout quiet;
  for (auto _ : state) {
    int score = 0;
    benchmark::DoNotOptimize(IntricacyGauge(photo, score));
    benchmark::DoNotOptimize(score);
  }
}
BENCHMARK(complexityGauge)->Name("complexity/IntricacyGauge")->Unit(benchmark::kMillisecond);

}  // namespace
#endif
