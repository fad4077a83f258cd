#pragma once
// Small helpers shared by the test suites.
#include <cstddef>
#include <string>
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

// A program run with its standard output captured.
struct CapturedRun {
  int exitCode = -1;  // -1 when it did not exit normally (then signal holds the signal)
  int signal = 0;
  std::string out;
};

// Run argv (argv[0] a path) with standard output captured; with a memory
// limit, the child's address space is limited to that many bytes
// (setrlimit RLIMIT_AS) before the program starts.
CapturedRun runCaptured(const std::vector<std::string>& argv, std::size_t memoryLimitBytes = 0);

// True in a build with AddressSanitizer, whose shadow memory cannot live
// under an address-space limit.
bool builtWithAddressSanitizer();

// Path of a photo shipped in the project's samples folder.
std::string samplePath(const std::string& name);

// Whole contents of a file ("" when it cannot be read).
std::string readFile(const std::string& path);

}  // namespace photoline::testkit
