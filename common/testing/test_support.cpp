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
  if (mounted_) ::umount2(dir_.path().c_str(), MNT_DETACH);
}

bool fillFilesystem(const std::string& folder) {
  const int fd = ::open((folder + "/filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return errno == ENOSPC;
  static const std::vector<char> block(4096, 'x');
  bool full = false;
  for (;;) {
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
  if (::stat("/dev/full", &full) != 0 || ::mknod(path.c_str(), S_IFCHR | 0666, full.st_rdev) != 0) {
    std::printf("full-device case not run: cannot make a device node: %s\n", std::strerror(errno));
    return "";
  }
  return path;
}

CapturedRun runCaptured(const std::vector<std::string>& argv, std::size_t memoryLimitBytes) {
  CapturedRun run;
  auto out = TempFile::create("photoline-run-");
  if (!out || argv.empty()) return run;
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(out->fd(), STDOUT_FILENO);
    if (memoryLimitBytes > 0) {
      const rlimit limit{memoryLimitBytes, memoryLimitBytes};
      ::setrlimit(RLIMIT_AS, &limit);
    }
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return run;
  if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
  run.out = readFile(out->path());
  return run;
}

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

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace photoline::testkit
