// Writing a result file in one step.
#include <cerrno>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

#include "common/replace_file.h"

#include "common/temp_file.h"

namespace photoline {
namespace {

// The folder a path names its file in ("." for a bare name).
std::string folderOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The mode the file would have had if it were written in place: its own when
// it exists, otherwise what a new file gets under the current umask.
mode_t modeFor(const std::string& path) {
  struct stat info;
  if (::stat(path.c_str(), &info) == 0) return info.st_mode & 07777;
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

bool writeAll(int fd, const std::string& content) {
  std::size_t done = 0;
  while (done < content.size()) {
    const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

bool replaceFile(const std::string& path, const std::string& content) {
  if (path.empty()) return false;
  auto temp = TempFile::create(".photoline-", ".part", folderOf(path));
  if (!temp) return false;
  if (!writeAll(temp->fd(), content) || ::fchmod(temp->fd(), modeFor(path)) != 0) return false;
  temp->closeFd();
  if (::rename(temp->path().c_str(), path.c_str()) != 0) return false;
  temp->keep();
  return true;
}

}  // namespace photoline
