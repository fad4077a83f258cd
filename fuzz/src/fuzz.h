#pragma once
// What every fuzz target shares: an input is one selector byte and the bytes
// of a file. The selector picks the file name's extension (the readers pick
// their route by it) and, for the targets with two roles, the role (its high
// bit). The file is written into a private folder and removed afterwards.
#include <cstddef>
#include <cstdint>
#include <string>

namespace photoline::fuzz {

// Extensions the selector picks from (selector modulo their number).
extern const char* const kExtensions[];
extern const std::size_t kExtensionCount;

struct FuzzFile {
  FuzzFile(const std::uint8_t* data, std::size_t size);
  ~FuzzFile();
  FuzzFile(const FuzzFile&) = delete;
  FuzzFile& operator=(const FuzzFile&) = delete;

  bool ok = false;             // false: the input was empty or the file could not be written
  bool secondRole = false;     // the selector's high bit
  std::string path;            // UTF-8
  std::wstring widePath;       // the same, wide
};

// A folder of this process for scratch files (made once with mkdtemp, removed at exit).
const std::string& scratchFolder();

// Programs are not started from fuzzing (exiftool is an outside program, and
// its start-up would make every run slow): PATH names an empty folder.
// Standard output goes to /dev/null, so the readers' messages do not flood
// the fuzzer's report.
void quietEnvironment();

// Runs read on the input written as a file (nothing for an empty input); the
// whole body of a target's LLVMFuzzerTestOneInput. Every target shares one
// LLVMFuzzerInitialize (fuzz.cpp), which calls quietEnvironment().
template <typename Read>
int withFile(const std::uint8_t* data, std::size_t size, Read read) {
  FuzzFile file(data, size);
  if (file.ok) read(file);
  return 0;
}

// The selector byte that picks extension (as seeds are written).
std::uint8_t selectorFor(const std::string& extension, bool secondRole = false);

}  // namespace photoline::fuzz
