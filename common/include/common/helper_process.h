#pragma once
// Helper programs that read outside files on a library's behalf. A decoder
// that crashes, runs away or asks for gigabytes on a crafted file takes down
// only its helper: the library sees a helper that did not finish and treats
// the file as unreadable. Helpers are small programs of this project, found
// beside the library (or program) that runs them, or in the install's
// libexec folder.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace photoline {

// What a helper may use while it reads a file: data memory on top of what it
// had when it started, and wall-clock time.
struct HelperLimits {
  std::uint64_t memoryBytes;
  unsigned seconds;
};

// PHOTOLINE_DECODE_MEMORY_MB and PHOTOLINE_DECODE_SECONDS when they hold a
// whole number from 1 on; 2048 MB and 60 seconds otherwise.
HelperLimits helperLimits();

// The first thing a helper does before it touches a file: no core files, the
// data limit (RLIMIT_DATA, counted from the data the process already maps, so
// that AddressSanitizer's reserved shadow does not count) and an alarm at the
// time limit, which ends the helper.
void limitThisHelper();
// The same without the alarm, for a helper that serves many files (its
// caller keeps the time limit of each).
void limitHelperMemory();

// The helper program `name`: in $PHOTOLINE_LIBEXEC_DIR when that is set,
// else beside the shared library or program holding this code, else in the
// libexec folder of an installed tree relative to it. Empty when none is
// there.
std::string helperPath(const std::string& name);

// What a helper wrote to its standard output, kept in an anonymous memory
// file (memfd) that goes away with this object.
class HelperOutput {
 public:
  HelperOutput() = default;
  explicit HelperOutput(int fd);
  HelperOutput(HelperOutput&& other) noexcept;
  HelperOutput& operator=(HelperOutput&& other) noexcept;
  HelperOutput(const HelperOutput&) = delete;
  HelperOutput& operator=(const HelperOutput&) = delete;
  ~HelperOutput();

  std::uint64_t size() const;
  // Exactly `count` bytes from `offset`; false when they are not all there.
  bool read(std::uint64_t offset, void* out, std::size_t count) const;

  int fd() const { return fd_; }

 private:
  int fd_ = -1;
};

struct HelperRun {
  bool completed = false;  // the helper ran and exited with 0
  std::string error;       // otherwise, why not
  HelperOutput output;
};

// Run the helper `name` with `args` and wait for it. Its standard error is
// the caller's. When the helper cannot be found or started, the reason is
// also printed once to standard error.
HelperRun runHelper(const std::string& name, const std::vector<std::string>& args);

// A helper program's exit codes: its reply is written whole, it failed
// (nothing or part of a reply written), or its arguments are wrong.
constexpr int kHelperDone = 0;
constexpr int kHelperFailed = 1;
constexpr int kHelperUsage = 2;

// A helper program's main(): the exit code of run(argc, argv), or
// kHelperFailed when it throws (out of memory within the limit: no reply).
// The helper leaves with _exit, past any exit-time work.
[[noreturn]] void helperMain(int argc, char** argv, int (*run)(int argc, char** argv));

// Write every byte to `fd`, retrying short writes; false on an error.
bool writeAll(int fd, const void* data, std::size_t count);

}  // namespace photoline
