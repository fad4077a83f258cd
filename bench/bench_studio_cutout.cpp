// The studio cut-out, file to file (read, cut out, compose on white, write),
// beside the classic cut-out's whole call and an ImageMagick -trim -resize
// -extent pipeline on the same studio shot, at 3 and 12 MP.
#ifdef PHOTOLINE_HAS_StudioLift

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "StudioLift/StudioLift.h"
#include "bench_support.h"
#include "common/paths.h"
#include "common/run_program.h"
#include "common/temp_file.h"
#ifdef PHOTOLINE_HAS_SceneLift
#include "SceneLift/SceneLift.h"
#endif

namespace {

namespace fs = std::filesystem;

// Owns one scratch directory: the constructor makes it and the destructor deletes it with
// everything in it. An empty path means that it could not be made, and then nothing is removed.
struct StudioFolder {
  std::string path;
  StudioFolder() {
    // mkdtemp overwrites the six X characters in place, so the pattern must be a writable string,
    // and it is copied to path only on success.
    std::string pattern = photoline::joinPath(photoline::tempDirectory(), "photoline-bench-studio-XXXXXX");
    if (mkdtemp(pattern.data()) != nullptr) path = pattern;
  }
  ~StudioFolder() {
    // With an error code remove_all reports a failed removal there instead of throwing out of the
    // destructor.
    std::error_code ec;
    if (!path.empty()) fs::remove_all(path, ec);
  }
};

const StudioFolder& folder() {
  // Made on the first call and destroyed at normal program exit, so the cases share the shots and
  // leave their outputs in one place until then.
  static const StudioFolder f;
  return f;
}

// A studio shot: a light grey sweep with a vignette, a soft contact shadow,
// and a mug with a handle, with grain; saved as JPEG once per size.
std::string studioShot(int w, int h) {
  const std::string path = photoline::joinPath(folder().path, "studio" + std::to_string(w) + "x" + std::to_string(h) + ".jpg");
  // The cases at one size share the shot, and a case function may be entered more than once, so a
  // finished file is reused.
  if (fs::exists(path)) return path;
  cv::Mat shot(h, w, CV_32FC3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double u = 2.0 * x / w - 1, v = 2.0 * y / h - 1;
      // The factor is 1 at the centre, about 0.88 in the top corners and 0.80 in the bottom ones,
      // so the blue value 222 falls to about 195 and 178.
      const float k = static_cast<float>(1 - 0.08 * (u * u + v * v) - 0.04 * v);
      shot.at<cv::Vec3f>(y, x) = cv::Vec3f(222, 224, 226) * k;
    }
  cv::Mat shadow(h, w, CV_32F, cv::Scalar(0));
  cv::ellipse(shadow, {w / 2, h * 3 / 4}, {w / 5, h / 40}, 0, 0, 360, 1.0, cv::FILLED);
  cv::GaussianBlur(shadow, shadow, cv::Size(0, 0), w / 80.0);
  // The blurred mask is scaled by 1.5 and capped at 1, so the shadow darkens by at most 35%: a
  // mask value of 0.4 gives 0.6 and a factor of 0.79.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) shot.at<cv::Vec3f>(y, x) *= 1 - 0.35f * std::min(1.0f, shadow.at<float>(y, x) * 1.5f);
  // The mug ends at three quarters of the height, where the shadow is centred; drawn after it, the
  // mug hides the shadow's upper middle part.
  cv::rectangle(shot, cv::Rect(w * 3 / 10, h / 4, w * 3 / 10, h / 2), cv::Scalar(40, 90, 200), cv::FILLED, cv::LINE_AA);
  // Only the right half of the ellipse is drawn, centred on the mug's right edge, which leaves a
  // background hole inside the handle.
  cv::ellipse(shot, {w * 6 / 10, h / 2}, {w / 14, h / 9}, 0, -90, 90, cv::Scalar(40, 90, 200), w / 60, cv::LINE_AA);
  cv::Mat grain(h, w, CV_32FC3);
  // The fixed seed gives the same grain in every run.
  cv::RNG(7).fill(grain, cv::RNG::NORMAL, 0, 2.0);
  shot += grain;
  cv::Mat out;
  shot.convertTo(out, CV_8UC3);
  cv::imwrite(path, out, {cv::IMWRITE_JPEG_QUALITY, 92});
  return path;
}

void imageMagickPipeline(benchmark::State& state) {
  const std::string photo = studioShot(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  const std::string out = photoline::joinPath(folder().path, "magick.jpg");
  // convert works through its arguments in order, so -fuzz has to stand before -trim; +repage
  // drops the offset that trimming leaves, which would otherwise shift the centred extent.
  for (auto _ : state)
    photoline::runProgram({"convert", photo, "-fuzz", "10%", "-trim", "+repage", "-resize", "1800x1800", "-background",
                           "white", "-gravity", "center", "-extent", "2000x2000", out});
  if (!fs::exists(out)) state.SkipWithError("ImageMagick convert did not run");
  state.SetLabel("baseline: convert -fuzz 10% -trim -resize -extent on the same shot");
}

// Decoding and encoding are inside the timed loop because the convert baseline also goes from file
// to file.
void studioFileToFile(benchmark::State& state) {
  const std::string photo = studioShot(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  const std::string out = photoline::joinPath(folder().path, "studio.jpg");
  for (auto _ : state) {
    const cv::Mat image = cv::imread(photo, cv::IMREAD_COLOR);
    const auto cut = photoline::studio_cutout::cutOutStudio(image);
    benchmark::DoNotOptimize(cv::imwrite(out, photoline::studio_cutout::composeOnWhite(image, cut)));
  }
}

#ifdef PHOTOLINE_HAS_SceneLift
void classicWholeCall(benchmark::State& state) {
  const std::string photo = studioShot(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  std::wstring source = photoline::widenPath(photo), out = photoline::widenPath(folder().path);
  photoline::bench::QuietStdout quiet;
  for (auto _ : state) benchmark::DoNotOptimize(SceneLift(source.data(), out.data(), 0, 0));
}
#endif

}  // namespace

// Args reach the case as range(0) and range(1), width then height; the fixed iteration count
// replaces the library's own search for one.
BENCHMARK(imageMagickPipeline)->Name("studioCutout3MP/baseline")->Args({2000, 1500})->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(studioFileToFile)->Name("studioCutout3MP/studio")->Args({2000, 1500})->Unit(benchmark::kMillisecond)->Iterations(3);
#ifdef PHOTOLINE_HAS_SceneLift
BENCHMARK(classicWholeCall)->Name("studioCutout3MP/classic")->Args({2000, 1500})->Unit(benchmark::kMillisecond)->Iterations(1);
#endif
BENCHMARK(imageMagickPipeline)->Name("studioCutout12MP/baseline")->Args({4000, 3000})->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(studioFileToFile)->Name("studioCutout12MP/studio")->Args({4000, 3000})->Unit(benchmark::kMillisecond)->Iterations(3);
#ifdef PHOTOLINE_HAS_SceneLift
BENCHMARK(classicWholeCall)->Name("studioCutout12MP/classic")->Args({4000, 3000})->Unit(benchmark::kMillisecond)->Iterations(1);
#endif

#endif  // PHOTOLINE_HAS_StudioLift
