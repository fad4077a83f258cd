// Image information: the whole record of a 12-megapixel JPEG beside running
// exiftool alone on it. The JPEG as OpenCV writes it holds no tag exiftool could
// name a colour space with, so its record needs no exiftool; the same JPEG with
// an Exif ColorSpace tag does (the header probe plus the exiftool guess).
#ifdef PHOTOLINE_HAS_PictureFacts
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include "PictureFacts/PictureFacts.h"
#include "common/paths.h"
#include "common/run_program.h"
#include "common/temp_file.h"

namespace {

// A 4000 x 3000 photo-like JPEG without a profile, made once per run; with
// `exif`, an Exif segment naming the colour space follows the JFIF one.
const std::string& largeJpeg(bool exif) {
  static const std::vector<uchar> encoded = [] {
    cv::Mat image(3000, 4000, CV_8UC3);
    for (int y = 0; y < image.rows; ++y)
      for (int x = 0; x < image.cols; ++x)
        image.at<cv::Vec3b>(y, x) = cv::Vec3b(static_cast<uchar>(x / 16), static_cast<uchar>(y / 12),
                                              static_cast<uchar>((x + y) / 28));
    cv::Mat noise(image.size(), CV_8UC3);
    cv::RNG(3).fill(noise, cv::RNG::UNIFORM, 0, 24);
    image += noise;
    std::vector<uchar> bytes;
    cv::imencode(".jpg", image, bytes);
    return bytes;
  }();
  auto make = [](bool withExif) {
    auto f = photoline::TempFile::create("photoline-bench-", ".jpg");
    std::vector<uchar> bytes = encoded;
    if (withExif) {
      // APP1 "Exif": a little-endian TIFF header, IFD0 pointing at the Exif
      // directory, which holds ColorSpace = 1 (sRGB).
      const std::vector<uchar> app1 = {0xFF, 0xE1, 0, 52, 'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0,
                                       1, 0, 0x69, 0x87, 4, 0, 1, 0, 0, 0, 26, 0, 0, 0, 0, 0, 0, 0,
                                       1, 0, 0x01, 0xA0, 3, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0};
      const std::size_t afterApp0 = 4 + (std::size_t{bytes[4]} << 8 | bytes[5]);
      bytes.insert(bytes.begin() + static_cast<long>(afterApp0), app1.begin(), app1.end());
    }
    std::FILE* out = std::fopen(f->path().c_str(), "wb");
    if (out) {
      std::fwrite(bytes.data(), 1, bytes.size(), out);
      std::fclose(out);
    }
    return std::move(*f);
  };
  static photoline::TempFile plain = make(false), tagged = make(true);
  return exif ? tagged.path() : plain.path();
}

void exiftoolAlone(benchmark::State& state) {
  state.SetLabel("baseline: one exiftool run with the same tags");
  const std::vector<std::string> argv = {"exiftool", "-a", "-S", "-G0", "-ColorSpace", "-InteropIndex", "-WhitePoint",
                                         "-PrimaryChromaticities", "-Gamma", "-ICC_Profile:all", largeJpeg(true)};
  photoline::RunOptions options;
  options.stdoutFile = "/dev/null";
  for (auto _ : state) benchmark::DoNotOptimize(photoline::runProgram(argv, options).exitCode);
}
BENCHMARK(exiftoolAlone)->Name("pictureFacts/baseline")->UseRealTime()->Unit(benchmark::kMillisecond);

void pictureFacts(benchmark::State& state) {
  const bool exif = state.range(0) != 0;
  state.SetLabel(exif ? "with an Exif ColorSpace tag: asks exiftool" : "as OpenCV writes it: no exiftool needed");
  std::wstring path = photoline::widenPath(largeJpeg(exif));
  for (auto _ : state) {
    const ImageInfo info = GetPictureFacts(path.data());
    benchmark::DoNotOptimize(info.width);
  }
}
BENCHMARK(pictureFacts)->Name("pictureFacts/GetPictureFacts")->Arg(0)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(pictureFacts)->Name("pictureFacts/GetPictureFacts_exif")->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
#endif
