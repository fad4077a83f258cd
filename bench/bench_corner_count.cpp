// Bézier segments fitted to the outline of a real cut-out (the yellow rose's
// alpha mask) beside OpenCV's polygon simplification of the same outline.
#ifdef PHOTOLINE_HAS_cornertally_stages
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "cornertally.h"

namespace {

std::vector<cv::Point> roseOutline() {
  const cv::Mat rose = cv::imread(PHOTOLINE_SAMPLES "/yellow_rose.png", cv::IMREAD_UNCHANGED);
  cv::Mat alpha;
  cv::extractChannel(rose, alpha, 3);
  const auto contours = photoline::cornertally::findLargeContours(alpha > 0);
  return *std::max_element(contours.begin(), contours.end(),
                           [](const auto& a, const auto& b) { return a.size() < b.size(); });
}

void polygonBaseline(benchmark::State& state) {
  const std::vector<cv::Point> outline = roseOutline();
  for (auto _ : state) {
    std::vector<cv::Point> polygon;
    cv::approxPolyDP(outline, polygon, 2.0, false);
    benchmark::DoNotOptimize(polygon.data());
  }
}
BENCHMARK(polygonBaseline)->Name("cornerFit/baseline")->Unit(benchmark::kMillisecond);

void bezierSegments(benchmark::State& state) {
  const std::vector<cv::Point> outline = roseOutline();
  const std::vector<cv::Point2d> points(outline.begin(), outline.end());
  const double epsilon = 2.0 * std::pow(static_cast<double>(points.size()), 0.1);
  for (auto _ : state) {
    std::vector<photoline::cornertally::Segment> segments;
    photoline::cornertally::fitSegments(points, 0, static_cast<int>(points.size()) - 1, epsilon, segments);
    benchmark::DoNotOptimize(segments.data());
  }
  state.counters["points"] = static_cast<double>(points.size());
}
BENCHMARK(bezierSegments)->Name("cornerFit/fitSegments")->Unit(benchmark::kMillisecond);

}  // namespace
#endif  // PHOTOLINE_HAS_cornertally_stages
