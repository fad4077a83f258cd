/*
 * Gives tests temporary folders, mounts and environment changes that are undone by destructors,
 * and runs programs while capturing their output. The runCaptured overload with a memory limit and
 * runWithArgs both end in the main runCaptured, which forks, redirects the child into temporary
 * files and reads these back after the child has ended. Cases that need special rights, such as
 * mounting or making a device node, report failure to the caller instead of throwing.
 */
#include "test_support.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <cstdio>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "common/temp_file.h"

namespace photoline::testkit {

ScratchDir::ScratchDir() {
  std::string pattern = tempDirectory() + "/photoline-test-XXXXXX";
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  if (mkdtemp(buf.data()) == nullptr) throw std::runtime_error("cannot make a scratch folder");
  path_ = buf.data();
}

ScratchDir::~ScratchDir() {
  // The error_code form keeps a failed removal from throwing out of the destructor.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

TmpfsMount::TmpfsMount(const std::string& options) {
  if (::mount("tmpfs", dir_.path().c_str(), "tmpfs", 0, options.c_str()) == 0) {
    mounted_ = true;
  } else {
    why_ = std::string("cannot mount a tmpfs here: ") + std::strerror(errno);
  }
}

TmpfsMount::~TmpfsMount() {
  // MNT_DETACH lets the unmount go ahead while files are still open, and it happens before dir_ is
  // destroyed.
  if (mounted_) ::umount2(dir_.path().c_str(), MNT_DETACH);
}

bool fillFilesystem(const std::string& folder) {
  const int fd = ::open((folder + "/filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  // A filesystem too full even to create the file already counts as filled.
  if (fd < 0) return errno == ENOSPC;
  static const std::vector<char> block(4096, 'x');
  bool full = false;
  for (;;) {
    // A short write does not end the loop; the next write then reports the reason. Without a size
    // limit on the filesystem this goes on until the disk is full, so folder should lie on a small
    // mount.
    const ssize_t n = ::write(fd, block.data(), block.size());
    if (n < 0) {
      full = errno == ENOSPC;
      break;
    }
  }
  ::close(fd);
  return full;
}

std::string fullDevice(const ScratchDir& dir, const std::string& name) {
  const std::string path = dir.file(name);
  struct stat full;
  // The new node takes the device number of /dev/full, so writes to it fail with ENOSPC under a
  // name the test chooses. An empty result tells the caller to skip the case.
  if (::stat("/dev/full", &full) != 0 || ::mknod(path.c_str(), S_IFCHR | 0666, full.st_rdev) != 0) {
    std::printf("full-device case not run: cannot make a device node: %s\n", std::strerror(errno));
    return "";
  }
  return path;
}

CapturedRun runCaptured(const std::vector<std::string>& argv, const RunSetup& setup) {
  CapturedRun run;
  // Files rather than pipes take the output, so a child that writes a lot cannot block while the
  // parent sits in waitpid.
  auto out = TempFile::create("photoline-run-out-");
  auto err = TempFile::create("photoline-run-err-");
  if (!out || !err || argv.empty()) return run;
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (setup.stdoutClosed) {
      ::close(STDOUT_FILENO);
    } else if (!setup.stdoutFile.empty()) {
      const int fd = ::open(setup.stdoutFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      // The same code as a failed exec below, so a test sees 127 for either.
      if (fd < 0) ::_exit(127);
      ::dup2(fd, STDOUT_FILENO);
      ::close(fd);
    } else {
      ::dup2(out->fd(), STDOUT_FILENO);
    }
    ::dup2(err->fd(), STDERR_FILENO);
    // Set after the fork, so the test process keeps its own environment.
    for (const auto& [name, value] : setup.environment) ::setenv(name.c_str(), value.c_str(), 1);
    // Applied last, just before the exec; the limit carries over to the new program.
    if (setup.memoryLimitBytes > 0) {
      const rlimit limit{setup.memoryLimitBytes, setup.memoryLimitBytes};
      ::setrlimit(RLIMIT_AS, &limit);
    }
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  int status = 0;
  if (pid < 0) return run;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return run;
  }
  if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
  // Reading by path opens each file afresh at its start, whereas the descriptor shares the offset
  // the child moved.
  run.out = readFile(out->path());
  run.err = readFile(err->path());
  return run;
}

CapturedRun runCaptured(const std::vector<std::string>& argv, std::size_t memoryLimitBytes) {
  RunSetup setup;
  setup.memoryLimitBytes = memoryLimitBytes;
  return runCaptured(argv, setup);
}

CapturedRun runWithArgs(const std::string& program, const std::vector<std::string>& args, const RunSetup& setup) {
  std::vector<std::string> argv{program};
  argv.insert(argv.end(), args.begin(), args.end());
  return runCaptured(argv, setup);
}

ScopedEnv::ScopedEnv(const std::string& name, const char* value) : name_(name) {
  // The old value is copied because the setenv below may invalidate the pointer from getenv.
  // Objects for the same name must end in reverse order, or an outdated value is put back.
  if (const char* old = std::getenv(name.c_str())) old_ = old;
  if (value != nullptr) {
    ::setenv(name.c_str(), value, 1);
  } else {
    ::unsetenv(name.c_str());
  }
}

ScopedEnv::~ScopedEnv() {
  if (old_) {
    ::setenv(name_.c_str(), old_->c_str(), 1);
  } else {
    ::unsetenv(name_.c_str());
  }
}

std::string pathWithFirst(const std::string& folder) {
  const char* path = std::getenv("PATH");
  return folder + ":" + (path != nullptr ? path : "/usr/bin:/bin");
}

// GCC announces the sanitizer with a macro and Clang through __has_feature, so both are asked.
bool builtWithAddressSanitizer() {
#if defined(__SANITIZE_ADDRESS__)
  return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  return true;
#endif
#endif
  return false;
}

std::string samplePath(const std::string& name) { return std::string(PHOTOLINE_SAMPLES) + "/" + name; }

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace photoline::testkit
