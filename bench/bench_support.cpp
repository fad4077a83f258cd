/*
 * Keeps one process-wide cache of enlarged sample photos, lets a case stop early when its photo is
 * empty, and silences descriptor 1 for the lifetime of an object. A failed read leaves an empty
 * picture in the cache, which haveSample then turns into a skipped case.
 */
#include "bench_support.h"

#include <cstdio>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <string>
#include <tuple>
#include <unistd.h>

#include <opencv2/imgcodecs.hpp>

namespace photoline::bench {

const cv::Mat& resizedSample(const char* name, cv::Size size, int interpolation) {
  using Key = std::tuple<std::string, int, int, int>;
  static std::mutex mutex;
  static std::map<Key, cv::Mat> cache;  // map nodes stay put: the references handed out stay valid
  const std::lock_guard<std::mutex> lock(mutex);
  // The key goes in with an empty Mat before the file is read, so a missing sample is tried only
  // once.
  const auto [it, added] = cache.try_emplace(Key{name, size.width, size.height, interpolation});
  if (added) {
    const cv::Mat sample = cv::imread(std::string(PHOTOLINE_SAMPLES) + "/" + name, cv::IMREAD_COLOR);
    if (!sample.empty()) cv::resize(sample, it->second, size, 0, 0, interpolation);
  }
  return it->second;
}

bool haveSample(benchmark::State& state, const cv::Mat& photo) {
  if (!photo.empty()) return true;
  state.SkipWithError("sample photo missing");
  return false;
}

QuietStdout::QuietStdout() {
  // Text still buffered belongs to the report and must leave before the descriptor is switched.
  std::fflush(stdout);
  saved_ = dup(STDOUT_FILENO);
  const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (saved_ >= 0 && null >= 0) dup2(null, STDOUT_FILENO);
  if (null >= 0) close(null);
}

QuietStdout::~QuietStdout() {
  // Flushing before the restore sends text buffered meanwhile to /dev/null, not into the report.
  std::fflush(stdout);
  if (saved_ >= 0) {
    dup2(saved_, STDOUT_FILENO);
    close(saved_);
  }
}

}  // namespace photoline::bench
