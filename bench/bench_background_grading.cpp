// Grading the background of a 4000 x 3000 JPEG, beside decoding the same file alone.
#ifdef PHOTOLINE_HAS_SurroundScore
#include <benchmark/benchmark.h>

#include <string>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "SurroundScore/SurroundScore.h"
#include "common/paths.h"
#include "common/temp_file.h"

namespace {

// A product on a white background with a little sensor noise, written once.
const std::string& photoPath() {
  // The lambda runs on the first call alone, so both benchmarks read one file and the returned
  // reference stays valid until exit.
  static photoline::TempFile file = [] {
    cv::Mat img(3000, 4000, CV_8UC3, cv::Scalar::all(250));
    // Covers columns 1300..2699 and rows 700..2399; the circle below lies wholly inside it,
    // leaving at least 600 background pixels on each side.
    cv::rectangle(img, cv::Rect(1300, 700, 1400, 1700), cv::Scalar(40, 90, 180), cv::FILLED);
    cv::circle(img, {2000, 1500}, 500, cv::Scalar(200, 60, 30), cv::FILLED);
    cv::Mat noise(img.size(), CV_8UC3);
    // Unsigned pixels clip negative draws to 0, so the noise can only brighten: 250 stays or rises
    // by a few levels.
    cv::randn(noise, 0, 1);
    img += noise;
    auto f = photoline::TempFile::create("photoline-bench-grade-", ".jpg");
    cv::imwrite(f->path(), img, {cv::IMWRITE_JPEG_QUALITY, 92});
    // `*f` is an lvalue, so without the move the return would ask for a copy.
    return std::move(*f);
  }();
  return file.path();
}

void gradeBaseline(benchmark::State& state) {
  state.SetLabel("baseline: decode the photo file (OpenCV imread, unchanged)");
  // Fetched before the loop, which keeps drawing and encoding the picture out of the timing.
  const std::string& path = photoPath();
  for (auto _ : state) {
    cv::Mat decoded = cv::imread(path, cv::IMREAD_UNCHANGED);
    benchmark::DoNotOptimize(decoded.data);
  }
}
BENCHMARK(gradeBaseline)->Name("getBgInfo/baseline")->Unit(benchmark::kMillisecond);

void gradeFile(benchmark::State& state) {
  std::wstring wide = photoline::widenPath(photoPath());
  for (auto _ : state) {
    // Each iteration passes the same writable buffer, and the path is widened once, outside the
    // timing.
    const BgGraderInfo info = getBgInfo(wide.data());
    benchmark::DoNotOptimize(info.grade);
  }
}
BENCHMARK(gradeFile)->Name("getBgInfo/getBgInfo")->Unit(benchmark::kMillisecond);

}  // namespace
#endif  // PHOTOLINE_HAS_SurroundScore
