/*
 * Creates uniquely named files that are closed and unlinked when their owner goes away, unless
 * keep_ is set. create gets the descriptor and the final name from mkstemps, moves hand both to
 * the new owner, and release does the cleanup for the destructor and for move assignment.
 */
#include "common/temp_file.h"

#include <cstdlib>
#include <unistd.h>
#include <utility>
#include <vector>

#include "common/paths.h"

namespace photoline {

std::string tempDirectory() {
  const char* dir = std::getenv("TMPDIR");
  return (dir != nullptr && *dir != '\0') ? dir : "/tmp";
}

std::optional<TempFile> TempFile::create(const std::string& prefix, const std::string& suffix,
                                         const std::string& dir) {
  const std::string pattern = joinPath(dir.empty() ? tempDirectory() : dir, prefix + "XXXXXX" + suffix);
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  const int fd = mkstemps(buf.data(), static_cast<int>(suffix.size()));
  if (fd < 0) return std::nullopt;
  return TempFile(std::string(buf.data()), fd);
}

TempFile::TempFile(TempFile&& other) noexcept
    : path_(std::move(other.path_)), fd_(other.fd_), keep_(other.keep_) {
  // With no descriptor and no path left, the moved-from object's release closes and unlinks
  // nothing.
  other.fd_ = -1;
  other.path_.clear();
}

TempFile& TempFile::operator=(TempFile&& other) noexcept {
  if (this != &other) {
    release();
    path_ = std::move(other.path_);
    fd_ = other.fd_;
    keep_ = other.keep_;
    other.fd_ = -1;
    other.path_.clear();
  }
  return *this;
}

TempFile::~TempFile() { release(); }

bool TempFile::closeFd() {
  if (fd_ < 0) return true;
  const int result = ::close(fd_);
  // Cleared even when close fails, so that release does not close the number a second time.
  fd_ = -1;
  return result == 0;
}

void TempFile::release() {
  closeFd();
  if (!keep_ && !path_.empty()) ::unlink(path_.c_str());
  path_.clear();
}

}  // namespace photoline
