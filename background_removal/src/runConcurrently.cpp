/*
 * Spreads numbered tasks over a few threads, the calling one included, and returns once all have
 * finished.
 */
#include <atomic>
#include <cstdlib>
#include <system_error>
#include <thread>

#include "background_removal.h"

namespace photoline::background_removal {

namespace {
constexpr int kMaxThreads = 4;
}

int threadLimit() {
  const char* knob = std::getenv("PHOTOLINE_CUTOUT_THREADS");
  // Only a single digit from 1 to 4 is accepted; 0, 5 or 12 give 4.
  if (knob == nullptr || knob[0] < '1' || knob[0] > '0' + kMaxThreads || knob[1] != '\0') return kMaxThreads;
  return knob[0] - '0';
}

void runConcurrently(int count, const std::function<void(int)>& task) {
  // Atomic, so no two threads draw the same index.
  std::atomic<int> next{0};
  const auto work = [&] {
    for (int i = next++; i < count; i = next++) task(i);
  };
  std::vector<std::thread> helpers;
  const int threads = std::min(threadLimit(), count);
  for (int t = 1; t < threads; ++t) {
    try {
      helpers.emplace_back(work);
    } catch (const std::system_error&) {
      break;  // no more threads to be had: the ones there share the work
    }
  }
  work();
  // The helpers use this call's locals by reference and must end before it returns.
  for (std::thread& h : helpers) h.join();
}

}  // namespace photoline::background_removal
