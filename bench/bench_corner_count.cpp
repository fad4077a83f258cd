// Bézier segments fitted to the outlines of a real cut-out's mask (the yellow
// rose, enlarged), as whole programs: cornertally on the mask beside potrace,
// which traces the same mask into Bézier curves.
#ifdef PHOTOLINE_HAS_cornertally_core
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "common/run_program.h"
#include "common/temp_file.h"
#include "corner_count.h"

namespace {

// The rose's alpha as a 2000 x 1506 mask: PNG for cornertally, black on white
// BMP for potrace.
struct Masks {
  // png and bmp stay empty when the sample cannot be read or has no alpha channel. The benchmarks
  // test for that before they start a program.
  std::string dir, png, bmp;
  Masks() {
    std::string pattern = photoline::tempDirectory() + "/photoline-bench-XXXXXX";
    dir = mkdtemp(pattern.data()) ? pattern : "";
    const cv::Mat rose = cv::imread(PHOTOLINE_SAMPLES "/yellow_rose.png", cv::IMREAD_UNCHANGED);
    if (rose.empty() || rose.channels() != 4) return;
    cv::Mat alpha, mask;
    cv::extractChannel(rose, alpha, 3);
    cv::resize(alpha, mask, {2000, 1506}, 0, 0, cv::INTER_LINEAR);
    // Linear enlargement leaves in-between alpha values along the outline. The comparison turns
    // them into a hard mask: 127 becomes 0, 128 becomes 255.
    mask = mask > 127;
    png = dir + "/mask.png";
    bmp = dir + "/mask.bmp";
    cv::imwrite(png, mask);
    // Inverted because potrace traces the black areas; otherwise it would follow the background
    // instead of the rose.
    cv::imwrite(bmp, ~mask);
  }
  ~Masks() { photoline::runProgram({"rm", "-rf", dir}); }
};

const Masks& masks() {
  // Both program benchmarks share one set of files, made on first use and before any timing, and
  // deleted with the folder at exit.
  static const Masks m;
  return m;
}

void runWhole(benchmark::State& state, const std::vector<std::string>& args) {
  photoline::RunOptions options;
  options.stdoutFile = "/dev/null";
  options.stderrFile = "/dev/null";
  for (auto _ : state) {
    const auto r = photoline::runProgram(args, options);
    if (!r.started || r.exitCode < 0) {
      state.SkipWithError((args[0] + " could not run (" + r.error + ")").c_str());
      // SkipWithError only marks the run as failed, so the return is what ends the loop.
      return;
    }
  }
}

void potraceBaseline(benchmark::State& state) {
  state.SetLabel("baseline: the potrace program tracing the same mask into Bezier curves (EPS)");
  if (masks().bmp.empty()) return state.SkipWithError("yellow_rose.png is missing");
  runWhole(state, {"potrace", "-b", "eps", "-o", masks().dir + "/mask.eps", masks().bmp});
}
// The tracing runs in a child process, so wall time is the measure here and for cornertally below.
BENCHMARK(potraceBaseline)->Name("cornerFit/baseline")->Unit(benchmark::kMillisecond)->UseRealTime();

void cornertallyProgram(benchmark::State& state) {
  if (masks().png.empty()) return state.SkipWithError("yellow_rose.png is missing");
  runWhole(state, {CORNERTALLY_PROGRAM, masks().png, masks().dir + "/count.json"});
}
BENCHMARK(cornertallyProgram)->Name("cornerFit/cornertally")->Unit(benchmark::kMillisecond)->UseRealTime();

// The fit alone, in process, on the rose's own outline (no baseline: its time only).
void bezierSegments(benchmark::State& state) {
  const cv::Mat rose = cv::imread(PHOTOLINE_SAMPLES "/yellow_rose.png", cv::IMREAD_UNCHANGED);
  if (rose.empty() || rose.channels() != 4) return state.SkipWithError("yellow_rose.png is missing");
  cv::Mat alpha;
  cv::extractChannel(rose, alpha, 3);
  // Works at the sample's own size and counts every pixel that is not fully transparent, unlike
  // the enlarged masks above, which cut at 127.
  const auto contours = photoline::corner_count::findLargeContours(alpha > 0);
  // The longest contour by number of points, not the one with the largest area.
  const auto& outline = *std::max_element(contours.begin(), contours.end(),
                                          [](const auto& a, const auto& b) { return a.size() < b.size(); });
  const std::vector<cv::Point2d> points(outline.begin(), outline.end());
  // The tolerance grows very slowly with the outline's length: about 3.2 for 100 points, 4.0 for
  // 1000 and 5.0 for 10000.
  const double epsilon = 2.0 * std::pow(static_cast<double>(points.size()), 0.1);
  for (auto _ : state) {
    // A new vector each round, so segments from one fit cannot carry over into the next.
    std::vector<photoline::corner_count::Segment> segments;
    // The range is given by its first and last index, hence size - 1 for the whole outline.
    photoline::corner_count::fitSegments(points, 0, static_cast<int>(points.size()) - 1, epsilon, segments);
    benchmark::DoNotOptimize(segments.data());
  }
  state.counters["points"] = static_cast<double>(points.size());
}
BENCHMARK(bezierSegments)->Name("cornerFitCore/fitSegments")->Unit(benchmark::kMillisecond);

}  // namespace
#endif  // PHOTOLINE_HAS_cornertally_core
