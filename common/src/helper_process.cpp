/*
 * Runs small helper programs under limits and collects what they print. On the calling side,
 * runHelper finds the program through helperPath, runs it with its standard output going to an
 * in-memory file, and returns that file as a HelperOutput to be read at any offset. On the
 * helper's side, helperMain wraps the work and turns its result into the exit status that
 * runHelper checks, while the limit functions cap memory and time from settings in the
 * environment. A failed run leaves completed unset and a reason in error.
 */
#include "common/helper_process.h"

#include <dlfcn.h>
#include <link.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <set>

#include "common/paths.h"
#include "common/run_program.h"

#ifndef PHOTOLINE_LIBEXEC_FROM_LIBDIR
// Both paths are relative to the folder ownFolder() finds, and a build may define its own.
#define PHOTOLINE_LIBEXEC_FROM_LIBDIR "../libexec/photoline"
#endif
#ifndef PHOTOLINE_LIBEXEC_FROM_BINDIR
#define PHOTOLINE_LIBEXEC_FROM_BINDIR "../libexec/photoline"
#endif

namespace photoline {
namespace {

constexpr std::uint64_t kDefaultMemoryMb = 2048;
constexpr unsigned kDefaultSeconds = 60;
constexpr std::uint64_t kMaxMemoryMb = std::uint64_t{1} << 30;  // keeps the byte count from overflowing
constexpr unsigned kMaxSeconds = 86400;

// A whole number from 1 to `max` made of digits only; 0 otherwise.
std::uint64_t positiveSetting(const char* name, std::uint64_t max) {
  // The limit is tested after each digit, so a long number is refused before value can overflow.
  // "60s" and "-5" give 0, and so does 86401 with a max of 86400: a setting too large is ignored,
  // not cut down to the maximum.
  const char* text = std::getenv(name);
  if (text == nullptr || *text == '\0') return 0;
  std::uint64_t value = 0;
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p < '0' || *p > '9') return 0;
    value = value * 10 + static_cast<std::uint64_t>(*p - '0');
    if (value > max) return 0;
  }
  return value;
}

// Data memory the process maps now (VmData), in bytes; 0 when it cannot be told.
std::uint64_t dataMappedNow() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.compare(0, 7, "VmData:") != 0) continue;
    return std::strtoull(line.c_str() + 7, nullptr, 10) * 1024;  // given in kB
  }
  return 0;
}

// Is `address` inside the main program (rather than a shared library)?
bool inMainProgram(const void* address) {
  struct Search {
    std::uintptr_t address;
    bool found;
  } search{reinterpret_cast<std::uintptr_t>(address), false};
  dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void* data) -> int {
        auto* s = static_cast<Search*>(data);
        for (int i = 0; i < info->dlpi_phnum; ++i) {
          const ElfW(Phdr)& segment = info->dlpi_phdr[i];
          if (segment.p_type != PT_LOAD) continue;
          const std::uintptr_t start = info->dlpi_addr + segment.p_vaddr;
          if (s->address >= start && s->address < start + segment.p_memsz) s->found = true;
        }
        return 1;  // the first object listed is the main program: stop there
      },
      &search);
  return search.found;
}

// The folder of the shared library or program this code is linked into.
std::string ownFolder() {
  std::string object;
  Dl_info info{};
  const void* self = reinterpret_cast<const void*>(&ownFolder);
  // For the main program dladdr may give the name it was started with, which need not lead to the
  // file, so /proc/self/exe is used there instead.
  if (!inMainProgram(self) && dladdr(self, &info) != 0 && info.dli_fname != nullptr) object = info.dli_fname;
  if (object.empty()) object = "/proc/self/exe";
  return resolvedFolderOf(object);
}

bool isProgram(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// Say once per helper name why it could not run.
void reportOnce(const std::string& name, const std::string& why) {
  static std::mutex mutex;
  static std::set<std::string> reported;
  const std::lock_guard<std::mutex> lock(mutex);
  // insert tells whether the name is new; later failures of the same helper stay silent, even for
  // another reason.
  if (!reported.insert(name).second) return;
  std::fprintf(stderr, "photoline: %s; files that need it count as unreadable\n", why.c_str());
}

}  // namespace

HelperLimits helperLimits() {
  HelperLimits limits{kDefaultMemoryMb << 20, kDefaultSeconds};
  // A setting of 0, which also stands for missing or malformed, keeps the default. Shifting by 20
  // turns megabytes into bytes.
  if (const std::uint64_t mb = positiveSetting("PHOTOLINE_DECODE_MEMORY_MB", kMaxMemoryMb)) limits.memoryBytes = mb << 20;
  if (const std::uint64_t s = positiveSetting("PHOTOLINE_DECODE_SECONDS", kMaxSeconds))
    limits.seconds = static_cast<unsigned>(s);
  return limits;
}

void limitHelperMemory() {
  const rlimit noCore{0, 0};
  setrlimit(RLIMIT_CORE, &noCore);
  const HelperLimits limits = helperLimits();
  // RLIMIT_DATA also counts what is mapped already, so the allowance goes on top of it: with 10 MB
  // mapped and the default of 2048, the limit is 2058 MB. Call this before the work starts, or the
  // memory that work has taken is added too.
  const rlim_t data = static_cast<rlim_t>(dataMappedNow() + limits.memoryBytes);
  const rlimit dataLimit{data, data};
  setrlimit(RLIMIT_DATA, &dataLimit);
}

void limitThisHelper() {
  limitHelperMemory();
  // SIGALRM ends the process by default when the time is up. The alarm counts elapsed time,
  // including time spent waiting.
  alarm(helperLimits().seconds);
}

std::string helperPath(const std::string& name) {
  const char* dir = std::getenv("PHOTOLINE_LIBEXEC_DIR");
  if (dir != nullptr && *dir != '\0') {
    const std::string path = std::string(dir) + "/" + name;
    // When the variable is set, only that folder counts: a helper missing there gives an empty
    // path, with no fallback to the installed ones.
    return isProgram(path) ? path : std::string();
  }
  static const std::string folder = ownFolder();
  if (folder.empty()) return {};
  // The first match wins, beginning with the folder of this code itself. From /opt/x/lib, the
  // default paths lead to /opt/x/lib/../libexec/photoline/ and the helper's name.
  for (const char* relative : {".", PHOTOLINE_LIBEXEC_FROM_LIBDIR, PHOTOLINE_LIBEXEC_FROM_BINDIR}) {
    const std::string path = folder + "/" + relative + "/" + name;
    if (isProgram(path)) return path;
  }
  return {};
}

HelperOutput::HelperOutput(int fd) : fd_(fd) {}

HelperOutput::HelperOutput(HelperOutput&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

HelperOutput& HelperOutput::operator=(HelperOutput&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) close(fd_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

HelperOutput::~HelperOutput() {
  if (fd_ >= 0) close(fd_);
}

// Gives 0 for an empty output and also when there is no descriptor or fstat fails.
std::uint64_t HelperOutput::size() const {
  struct stat st {};
  if (fd_ < 0 || fstat(fd_, &st) != 0 || st.st_size < 0) return 0;
  return static_cast<std::uint64_t>(st.st_size);
}

// All or nothing: an end before count bytes gives false, though out may be partly filled by then.
// pread ignores the descriptor's offset, which the helper's writing may have left at the end.
bool HelperOutput::read(std::uint64_t offset, void* out, std::size_t count) const {
  if (fd_ < 0) return false;
  auto* bytes = static_cast<unsigned char*>(out);
  while (count > 0) {
    if (offset > static_cast<std::uint64_t>(LLONG_MAX)) return false;
    const ssize_t got = pread(fd_, bytes, count, static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    bytes += got;
    offset += static_cast<std::uint64_t>(got);
    count -= static_cast<std::size_t>(got);
  }
  return true;
}

HelperRun runHelper(const std::string& name, const std::vector<std::string>& args) {
  HelperRun run;
  const std::string path = helperPath(name);
  if (path.empty()) {
    run.error = std::string("cannot find the helper program ") + name;
    reportOnce(name, run.error);
    return run;
  }
  const int fd = memfd_create("photoline-helper-output", MFD_CLOEXEC);
  if (fd < 0) {
    run.error = std::string("cannot make a memory file: ") + std::strerror(errno);
    return run;
  }
  // The output owns the descriptor from here on, so each later return closes it through run's
  // destructor or hands it to the caller. The plain fd stays valid for the run below.
  run.output = HelperOutput(fd);

  std::vector<std::string> argv{path};
  argv.insert(argv.end(), args.begin(), args.end());
  RunOptions options;
  options.stdoutFd = fd;
#if defined(__SANITIZE_ADDRESS__)
  // The helper reports nothing at exit (it leaves on _exit), and an
  // allocation past its data limit comes back empty as it does without the
  // sanitizer, instead of ending the helper with a report.
  const char* asan = std::getenv("ASAN_OPTIONS");
  options.environment.emplace_back(
      "ASAN_OPTIONS", std::string(asan != nullptr ? asan : "") + ":detect_leaks=0:allocator_may_return_null=1");
#endif
  const RunResult result = runProgram(argv, options);
  if (!result.started) {
    run.error = result.error;
    reportOnce(name, result.error);
    return run;
  }
  // An exit code of -1 means the program did not exit normally, and result.error then usually says
  // why; a plain nonzero exit is reported by its number.
  if (result.exitCode != 0) {
    run.error = name + (result.error.empty() ? std::string(" failed with exit code ") + std::to_string(result.exitCode)
                                             : std::string(": ") + result.error);
    return run;
  }
  run.completed = true;
  return run;
}

bool writeAll(int fd, const void* data, std::size_t count) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  while (count > 0) {
    // A write may take only part of the bytes, so the loop goes on with the rest.
    const ssize_t done = write(fd, bytes, count);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) return false;
    bytes += done;
    count -= static_cast<std::size_t>(done);
  }
  return true;
}

// Never returns. _exit skips exit handlers, static destructors and the flushing of stdio buffers,
// so run must have written its whole reply, for example with writeAll, before it returns.
void helperMain(int argc, char** argv, int (*run)(int argc, char** argv)) {
  int code = kHelperFailed;
  try {
    code = run(argc, argv);
  } catch (...) {  // out of memory within the limit: no reply
    code = kHelperFailed;
  }
  _exit(code);
}

}  // namespace photoline
