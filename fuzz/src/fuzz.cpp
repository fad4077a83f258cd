/*
 * Turns a fuzz input into a real file, since the readers under test take paths.
 * LLVMFuzzerInitialize silences the process before the first input; each FuzzFile then decodes the
 * selector, writes the remaining bytes and deletes the file when it goes. All files share one
 * scratch folder and are named by extension only, so two alive at once could overwrite each other.
 */
#include "fuzz.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>
#include <vector>

#include "common/paths.h"
#include "common/temp_file.h"

namespace photoline::fuzz {

// The position is the selector value, so reordering changes what stored inputs mean. Seven bits
// allow at most 128 entries.
const char* const kExtensions[] = {
    "png", "jpg", "tif", "bmp", "gif", "psd", "dng", "cr2", "webp", "pfm", "ppm", "pgm", "pbm", "hdr",
    "exr", "jp2", "j2k", "ico", "tga", "pcx", "xbm", "xpm", "pict", "koala", "pcd", "sgi", "dds", "ras",
    "iff", "mng", "jng", "jxr", "cut", "wbmp", "faxg3", "raw", "nef", "sr", "pnm", "pic",
};
const std::size_t kExtensionCount = sizeof kExtensions / sizeof kExtensions[0];

namespace {

struct Scratch {
  std::string path;
  Scratch() {
    std::string pattern = tempDirectory() + "/photoline-fuzz-XXXXXX";
    // mkdtemp writes the final name into its argument, so it needs a writable, zero-terminated
    // copy. On failure path stays empty.
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (::mkdtemp(buf.data()) != nullptr) path = buf.data();
  }
  ~Scratch() {
    std::error_code ec;
    if (!path.empty()) std::filesystem::remove_all(path, ec);
  }
};

}  // namespace

const std::string& scratchFolder() {
  static Scratch scratch;
  return scratch.path;
}

void quietEnvironment() {
  static const std::string empty = [] {
    const std::string dir = scratchFolder() + "/no-programs";
    std::filesystem::create_directories(dir);
    return dir;
  }();
  ::setenv("PATH", empty.c_str(), 1);
  ::setenv("DISPLAY", "", 1);
  ::setenv("WAYLAND_DISPLAY", "", 1);
  const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (null >= 0) {
    // Text still buffered must go to the old output before the switch.
    std::fflush(stdout);
    ::dup2(null, STDOUT_FILENO);
    ::close(null);
  }
}

std::uint8_t selectorFor(const std::string& extension, bool secondRole) {
  for (std::size_t i = 0; i < kExtensionCount; ++i)
    if (extension == kExtensions[i]) return static_cast<std::uint8_t>(i | (secondRole ? 0x80 : 0));
  // An unknown extension gives "png" in the first role.
  return 0;
}

FuzzFile::FuzzFile(const std::uint8_t* data, std::size_t size) {
  if (size == 0 || scratchFolder().empty()) return;
  const std::uint8_t selector = data[0];
  secondRole = (selector & 0x80) != 0;
  // 0x85 gives the second role and entry 5, "psd".
  path = scratchFolder() + "/input." + kExtensions[(selector & 0x7f) % kExtensionCount];
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return;
  std::size_t done = 1;
  bool written = true;
  while (done < size) {
    // write may take only part of the bytes, hence the loop.
    const ssize_t n = ::write(fd, data + done, size - done);
    if (n <= 0) {
      written = false;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
  widePath = widenPath(path);
  ok = written;
}

FuzzFile::~FuzzFile() {
  if (!path.empty()) ::unlink(path.c_str());
}

}  // namespace photoline::fuzz

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  photoline::fuzz::quietEnvironment();
  return 0;
}
