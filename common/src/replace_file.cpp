// Writing a result file in one step.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <opencv2/imgcodecs.hpp>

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

bool fail(std::string* why, const std::string& path, const std::string& reason) {
  if (why != nullptr) *why = "cannot write " + path + ": " + reason;
  return false;
}

bool failErrno(std::string* why, const std::string& path, int error) {
  return fail(why, path, std::strerror(error));
}

// A device or a pipe takes the bytes as they come; it cannot be replaced.
bool isStream(const std::string& path) {
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0 && (S_ISCHR(info.st_mode) || S_ISFIFO(info.st_mode));
}

bool writeInPlace(const std::string& path, const std::string& content, std::string* why) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return failErrno(why, path, errno);
  const bool written = writeAll(fd, content);
  const int error = errno;
  if (::close(fd) != 0 && written) return failErrno(why, path, errno);
  return written ? true : failErrno(why, path, error);
}

}  // namespace

bool replaceFile(const std::string& path, const std::string& content, std::string* why) {
  if (path.empty()) return fail(why, path, "no file name");
  if (isStream(path)) return writeInPlace(path, content, why);
  auto temp = TempFile::create(".photoline-", ".part", folderOf(path));
  if (!temp) return failErrno(why, path, errno);
  if (!writeAll(temp->fd(), content) || ::fchmod(temp->fd(), modeFor(path)) != 0) return failErrno(why, path, errno);
  if (!temp->closeFd()) return failErrno(why, path, errno);
  if (::rename(temp->path().c_str(), path.c_str()) != 0) return failErrno(why, path, errno);
  temp->keep();
  return true;
}

bool replaceImageFile(const std::string& path, const cv::Mat& image, const std::vector<int>& params,
                      std::string* why) {
  std::vector<uchar> bytes;
  try {
    // imencode looks up its encoder from the text after the last '.', as
    // imwrite does with the whole path, so the full path picks the same one.
    if (!cv::imencode(path, image, bytes, params)) return fail(why, path, "the encoder refused the image");
  } catch (const cv::Exception& e) {
    return fail(why, path, e.err.empty() ? "the encoder refused the image" : e.err);
  } catch (const std::exception& e) {
    return fail(why, path, e.what());
  }
  return replaceFile(path, std::string(bytes.begin(), bytes.end()), why);
}

}  // namespace photoline
