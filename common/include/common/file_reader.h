#pragma once
// Reading a file that comes from outside: opened read-only (close-on-exec, so
// a program started meanwhile never inherits it), closed on every path, with
// bounded reads at an offset and a buffered stream that moves as stdio's does.
// Every failure keeps its errno in error().
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace photoline {

class FileReader {
 public:
  FileReader() = default;
  // Opens path for reading; a null path opens nothing (error EINVAL). Only a
  // regular file (or a folder, whose reads fail with EISDIR) is kept open: a
  // FIFO, socket or device is refused before anything could wait on it
  // (notRegular(), error ENXIO).
  explicit FileReader(const char* path);
  explicit FileReader(const std::string& path) : FileReader(path.c_str()) {}
  FileReader(FileReader&& other) noexcept;
  FileReader& operator=(FileReader&& other) noexcept;
  FileReader(const FileReader&) = delete;
  FileReader& operator=(const FileReader&) = delete;
  ~FileReader();

  bool isOpen() const { return fd_ >= 0; }
  explicit operator bool() const { return isOpen(); }
  // The errno of the open, or of the last read or move that failed; 0 when none did.
  int error() const { return error_; }
  int fd() const { return fd_; }
  // True when the path names something other than a regular file or a folder.
  bool notRegular() const { return notRegular_; }

  // The size of a regular file in bytes; nullopt for anything else.
  std::optional<std::uint64_t> size();

  // Up to count bytes from offset, whatever the stream position (which they
  // leave alone): the number read, short only at the end of the file or on an
  // error.
  std::size_t readAt(std::uint64_t offset, void* out, std::size_t count);
  // Exactly count bytes from offset; false when they are not all there.
  bool readExactlyAt(std::uint64_t offset, void* out, std::size_t count);

  // The stream, from the start of the file on.
  // The next byte, or -1 at the end of the file or on an error.
  int nextByte() {
    if (next_ < filled_) return buffer_[next_++];
    return refillAndTake();
  }
  // Up to count bytes: the number read, short only at the end or on an error.
  std::size_t read(void* out, std::size_t count);
  // Items of `size` bytes, as fread counts them: whole items read (the bytes
  // of a last partial item are consumed too).
  std::size_t readItems(void* out, std::size_t size, std::size_t count);
  // Moves the stream just past the next `byte`; false when the file ends (or
  // a read fails) first.
  bool skipPast(unsigned char byte);
  // Moves the stream as fseek does (SEEK_SET, SEEK_CUR, SEEK_END): a
  // position past the end is allowed, one before the start is not (EINVAL).
  bool seek(std::int64_t offset, int whence);
  // The stream position; -1 on an error.
  std::int64_t tell();

 private:
  int refillAndTake();
  void drop() { next_ = filled_ = 0; }

  static constexpr std::size_t kBufferBytes = 4096;
  int fd_ = -1;
  int error_ = 0;
  bool notRegular_ = false;
  // Bytes read ahead from the descriptor: buffer_[next_, filled_) come next.
  std::size_t next_ = 0;
  std::size_t filled_ = 0;
  unsigned char buffer_[kBufferBytes];
};

}  // namespace photoline
