#pragma once
// What the benchmark cases share: large photos made from the shipped samples,
// and a way to keep a library's diagnostic lines out of the report.
#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

namespace photoline::bench {

// A sample photo (read in colour) resized to `size`, made once per name, size
// and interpolation and kept for the whole run; empty when the sample cannot
// be read. Cases only read it.
const cv::Mat& resizedSample(const char* name, cv::Size size = {4000, 3000}, int interpolation = cv::INTER_CUBIC);

// False, with the case marked as failed, when its sample photo is missing.
bool haveSample(benchmark::State& state, const cv::Mat& photo);

// Descriptor 1 goes to /dev/null while this lives, so that a library's
// diagnostic lines do not break up the report.
class QuietStdout {
 public:
  QuietStdout();
  ~QuietStdout();
  QuietStdout(const QuietStdout&) = delete;
  QuietStdout& operator=(const QuietStdout&) = delete;

 private:
  int saved_ = -1;
};

}  // namespace photoline::bench
