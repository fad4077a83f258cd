#pragma once
// Small helpers shared by the test suites.
#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace photoline::testkit {

// A fresh folder under the temporary directory, removed with its contents at scope end.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// A tmpfs mounted on a fresh folder for the test's life (options as for
// mount -o, e.g. "size=64k" or "ro"), detached at scope end. Mounting needs
// privileges: available() is false, with the reason in why(), where the
// sandbox refuses it, and the test should skip.
class TmpfsMount {
 public:
  explicit TmpfsMount(const std::string& options);
  ~TmpfsMount();
  TmpfsMount(const TmpfsMount&) = delete;
  TmpfsMount& operator=(const TmpfsMount&) = delete;
  bool available() const { return mounted_; }
  const std::string& why() const { return why_; }
  const std::string& path() const { return dir_.path(); }
  std::string file(const std::string& name) const { return dir_.file(name); }

 private:
  ScratchDir dir_;
  bool mounted_ = false;
  std::string why_;
};

// Fill the filesystem holding folder until it reports ENOSPC (one file
// "filler" there); true when it is full.
bool fillFilesystem(const std::string& folder);

// A device like /dev/full (every write fails with ENOSPC) named name in dir,
// so a write to a path with any extension meets a full disk. Empty, with a
// message printed, when device nodes cannot be made here (not root).
std::string fullDevice(const ScratchDir& dir, const std::string& name);

// A program run with its standard output and standard error captured.
struct CapturedRun {
  int exitCode = -1;  // -1 when it did not exit normally (then signal holds the signal)
  int signal = 0;
  std::string out;
  std::string err;
};

// How runCaptured starts the program.
struct RunSetup {
  // Variables set (or replaced) in the program's environment.
  std::vector<std::pair<std::string, std::string>> environment;
  // When set, standard output goes to this file (created or truncated) instead of out.
  std::string stdoutFile;
  // Standard output closed: the program starts with no descriptor 1.
  bool stdoutClosed = false;
  // When above 0, the child's address space is limited to that many bytes
  // (setrlimit RLIMIT_AS) before the program starts.
  std::size_t memoryLimitBytes = 0;
};

// Run argv (argv[0] a path, or a name looked up on PATH) and wait for it,
// with its standard output and standard error captured.
CapturedRun runCaptured(const std::vector<std::string>& argv, const RunSetup& setup = {});
CapturedRun runCaptured(const std::vector<std::string>& argv, std::size_t memoryLimitBytes);

// program run with these arguments, as runCaptured.
CapturedRun runWithArgs(const std::string& program, const std::vector<std::string>& args,
                        const RunSetup& setup = {});

// A program's exit with -1 (failure), as a shell sees it.
constexpr int kExitMinusOne = 255;

// An environment variable set (or, with a null value, unset) for the
// object's life, and restored as it was at scope end.
class ScopedEnv {
 public:
  ScopedEnv(const std::string& name, const char* value);
  ScopedEnv(const std::string& name, const std::string& value) : ScopedEnv(name, value.c_str()) {}
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

// PATH with folder searched first.
std::string pathWithFirst(const std::string& folder);

// True in a build with AddressSanitizer, whose shadow memory cannot live
// under an address-space limit.
bool builtWithAddressSanitizer();

// Path of a photo shipped in the project's samples folder.
std::string samplePath(const std::string& name);

// Whole contents of a file ("" when it cannot be read).
std::string readFile(const std::string& path);

}  // namespace photoline::testkit
