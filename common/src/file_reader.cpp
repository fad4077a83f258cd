// A read-only regular file: positioned reads with pread, the stream through
// the descriptor's own offset (read and lseek), as it would read through stdio.
#include "common/file_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>

namespace photoline {
namespace {

constexpr std::uint64_t kLargestOffset = static_cast<std::uint64_t>(std::numeric_limits<off_t>::max());

}  // namespace

// Failure never throws: error_ keeps the errno value, and the methods that touch the file test fd_
// first. A folder opens without an error here, so the failure shows only at the first read.
FileReader::FileReader(const char* path) {
  if (path == nullptr) {
    error_ = EINVAL;
    return;
  }
  // Without blocking, so that a FIFO nobody writes or a device cannot hold
  // the open; what it is decides before the first read.
  int fd;
  do {
    fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    error_ = errno;
    // A socket cannot be opened at all (ENXIO): say what it is all the same.
    struct stat st {};
    // error_ was set from errno before this stat, which may overwrite errno. A missing path makes
    // stat fail too, so notRegular_ stays false for it.
    notRegular_ = ::stat(path, &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
    return;
  }
  struct stat st {};
  // The check runs on the descriptor, not on the path, so it describes the very file that will be
  // read even if the path is replaced meanwhile.
  if (::fstat(fd, &st) != 0) {
    error_ = errno;
    ::close(fd);
    return;
  }
  if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {  // a folder stays open: its reads fail with EISDIR
    error_ = ENXIO;
    notRegular_ = true;
    ::close(fd);
    return;
  }
  // O_NONBLOCK was wanted for the open alone; the other status flags are kept as they were.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  fd_ = fd;
}

FileReader::FileReader(FileReader&& other) noexcept
    : fd_(other.fd_), error_(other.error_), notRegular_(other.notRegular_), next_(other.next_), filled_(other.filled_) {
  // Only the unread bytes from next_ to filled_ are copied, to the same positions, so the stream
  // goes on at the same byte. The source then gives up its descriptor, which leaves one owner to
  // close it, and its buffered bytes.
  std::memcpy(buffer_ + next_, other.buffer_ + next_, filled_ - next_);
  other.fd_ = -1;
  other.drop();
}

FileReader& FileReader::operator=(FileReader&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    error_ = other.error_;
    notRegular_ = other.notRegular_;
    next_ = other.next_;
    filled_ = other.filled_;
    std::memcpy(buffer_ + next_, other.buffer_ + next_, filled_ - next_);
    other.fd_ = -1;
    other.drop();
  }
  return *this;
}

FileReader::~FileReader() {
  if (fd_ >= 0) ::close(fd_);
}

std::optional<std::uint64_t> FileReader::size() {
  struct stat st {};
  if (fd_ < 0) return std::nullopt;
  if (::fstat(fd_, &st) != 0) {
    error_ = errno;
    return std::nullopt;
  }
  // A folder gets nullopt here without a new error_, unlike a failed fstat.
  if (!S_ISREG(st.st_mode) || st.st_size < 0) return std::nullopt;
  return static_cast<std::uint64_t>(st.st_size);
}

// Returns the bytes read, fewer than count at the end of the file or on an error; only an error
// sets error_. The stream's offset and buffer are untouched, so calls may be mixed with read() and
// tell().
std::size_t FileReader::readAt(std::uint64_t offset, void* out, std::size_t count) {
  if (fd_ < 0) return 0;
  auto* bytes = static_cast<unsigned char*>(out);
  std::size_t done = 0;
  while (done < count) {
    // Written as a subtraction because offset + done could wrap around for a huge offset and then
    // pass the test.
    if (offset > kLargestOffset - done) {  // no such position: nothing there
      error_ = EINVAL;
      break;
    }
    const ssize_t got = ::pread(fd_, bytes + done, count - done, static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) error_ = errno;
    if (got <= 0) break;
    done += static_cast<std::size_t>(got);
  }
  return done;
}

bool FileReader::readExactlyAt(std::uint64_t offset, void* out, std::size_t count) {
  return readAt(offset, out, count) == count;
}

// Discards what is buffered, reads the next block and takes its first byte, so a call is right
// only once the buffer is used up. Gives -1 at the end or on an error.
int FileReader::refillAndTake() {
  drop();
  if (fd_ < 0) return -1;
  ssize_t got;
  do {
    got = ::read(fd_, buffer_, sizeof buffer_);
  } while (got < 0 && errno == EINTR);
  if (got < 0) error_ = errno;
  if (got <= 0) return -1;
  filled_ = static_cast<std::size_t>(got);
  return buffer_[next_++];
}

std::size_t FileReader::read(void* out, std::size_t count) {
  auto* bytes = static_cast<unsigned char*>(out);
  std::size_t done = 0;
  while (done < count) {
    // Buffered bytes come before anything the descriptor would give next, so the direct read below
    // runs only with an empty buffer and the order of the stream holds.
    if (next_ < filled_) {
      const std::size_t take = std::min(count - done, filled_ - next_);
      std::memcpy(bytes + done, buffer_ + next_, take);
      next_ += take;
      done += take;
      continue;
    }
    if (fd_ < 0) break;
    if (count - done >= sizeof buffer_) {  // a large read goes straight to its destination
      const ssize_t got = ::read(fd_, bytes + done, count - done);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) error_ = errno;
      if (got <= 0) break;
      done += static_cast<std::size_t>(got);
      continue;
    }
    const int first = refillAndTake();
    if (first < 0) break;
    bytes[done++] = static_cast<unsigned char>(first);
  }
  return done;
}

bool FileReader::skipPast(unsigned char byte) {
  for (;;) {
    const void* found = std::memchr(buffer_ + next_, byte, filled_ - next_);
    if (found != nullptr) {
      next_ = static_cast<std::size_t>(static_cast<const unsigned char*>(found) - buffer_) + 1;
      return true;
    }
    if (refillAndTake() < 0) return false;
    // The refill moved next_ to 1; stepping back to 0 lets memchr see that first byte, which may
    // be the one sought.
    --next_;  // the byte taken is searched with the rest
  }
}

// Counts whole items as fread does, yet the bytes of a partial last item are consumed. With 10
// bytes left, size 4 and count 3, it returns 2 and the stream stands at the end.
std::size_t FileReader::readItems(void* out, std::size_t size, std::size_t count) {
  if (size == 0 || count == 0) return 0;
  if (count > std::numeric_limits<std::size_t>::max() / size) {
    error_ = EOVERFLOW;
    return 0;
  }
  return read(out, size * count) / size;
}

bool FileReader::seek(std::int64_t offset, int whence) {
  if (fd_ < 0) {
    error_ = EBADF;
    return false;
  }
  std::int64_t target = offset;
  if (whence == SEEK_CUR) {
    // Relative to the caller's position, not the descriptor's, which is ahead by the unread bytes.
    // An lseek with SEEK_CUR would land too far on.
    const std::int64_t here = tell();
    if (here < 0) return false;
    if (offset > std::numeric_limits<std::int64_t>::max() - here) {
      error_ = EOVERFLOW;
      return false;
    }
    target = here + offset;
  } else if (whence == SEEK_END) {
    const off_t end = ::lseek(fd_, static_cast<off_t>(offset), SEEK_END);
    if (end < 0) {
      error_ = errno;
      return false;
    }
    drop();
    return true;
  } else if (whence != SEEK_SET) {
    error_ = EINVAL;
    return false;
  }
  if (target < 0) {
    error_ = EINVAL;
    return false;
  }
  if (::lseek(fd_, static_cast<off_t>(target), SEEK_SET) < 0) {
    error_ = errno;
    return false;
  }
  // The buffer is dropped only after lseek succeeded, so a failed seek leaves the position and the
  // unread bytes as they were.
  drop();
  return true;
}

std::int64_t FileReader::tell() {
  if (fd_ < 0) {
    error_ = EBADF;
    return -1;
  }
  const off_t at = ::lseek(fd_, 0, SEEK_CUR);
  if (at < 0) {
    error_ = errno;
    return -1;
  }
  // The descriptor stands past everything buffered, so the unread part is taken off: at offset 100
  // with 40 bytes unread, the caller is at 60.
  return static_cast<std::int64_t>(at) - static_cast<std::int64_t>(filled_ - next_);
}

}  // namespace photoline
