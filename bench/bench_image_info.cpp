// Image information: the whole record of a 12-megapixel JPEG (decode, header
// probe and the exiftool guess) beside running exiftool alone on it.
#ifdef PHOTOLINE_HAS_PictureFacts
#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include "PictureFacts/PictureFacts.h"
#include "common/paths.h"
#include "common/run_program.h"
#include "common/temp_file.h"

namespace {

// A 4000 x 3000 photo-like JPEG without a profile, made once per run.
const std::string& largeJpeg() {
  static photoline::TempFile file = [] {
    auto f = photoline::TempFile::create("photoline-bench-", ".jpg");
    cv::Mat image(3000, 4000, CV_8UC3);
    for (int y = 0; y < image.rows; ++y)
      for (int x = 0; x < image.cols; ++x)
        image.at<cv::Vec3b>(y, x) = cv::Vec3b(static_cast<uchar>(x / 16), static_cast<uchar>(y / 12),
                                              static_cast<uchar>((x + y) / 28));
    cv::Mat noise(image.size(), CV_8UC3);
    cv::RNG(3).fill(noise, cv::RNG::UNIFORM, 0, 24);
    image += noise;
    cv::imwrite(f->path(), image);
    return std::move(*f);
  }();
  return file.path();
}

void exiftoolAlone(benchmark::State& state) {
  state.SetLabel("baseline: one exiftool run with the same tags");
  const std::vector<std::string> argv = {"exiftool", "-a", "-S", "-G0", "-ColorSpace", "-InteropIndex", "-WhitePoint",
                                         "-PrimaryChromaticities", "-Gamma", "-ICC_Profile:all", largeJpeg()};
  photoline::RunOptions options;
  options.stdoutFile = "/dev/null";
  for (auto _ : state) benchmark::DoNotOptimize(photoline::runProgram(argv, options).exitCode);
}
BENCHMARK(exiftoolAlone)->Name("pictureFacts/baseline")->UseRealTime()->Unit(benchmark::kMillisecond);

void pictureFacts(benchmark::State& state) {
  std::wstring path = photoline::widenPath(largeJpeg());
  for (auto _ : state) {
    const ImageInfo info = GetPictureFacts(path.data());
    benchmark::DoNotOptimize(info.width);
  }
}
BENCHMARK(pictureFacts)->Name("pictureFacts/GetPictureFacts")->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
#endif
