#pragma once
#include <optional>
#include <string>

namespace photoline {

// A file made with mkstemp: an unpredictable name, created empty with mode 0600.
// The file is removed when the object goes away unless keep() was called.
class TempFile {
 public:
  // A new file in dir (the system's temporary folder when empty) named
  // prefix + six random characters + suffix; nullopt when it cannot be made.
  static std::optional<TempFile> create(const std::string& prefix, const std::string& suffix = "",
                                        const std::string& dir = "");
  TempFile(TempFile&& other) noexcept;
  TempFile& operator=(TempFile&& other) noexcept;
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  ~TempFile();

  const std::string& path() const { return path_; }
  int fd() const { return fd_; }
  // Close the descriptor, keep the file; false when close reports an error
  // (some filesystems report a full disk only then).
  bool closeFd();
  void keep() { keep_ = true; }

 private:
  TempFile(std::string path, int fd) : path_(std::move(path)), fd_(fd) {}
  void release();
  std::string path_;
  int fd_ = -1;
  bool keep_ = false;
};

// The system's folder for temporary files ($TMPDIR, else /tmp).
std::string tempDirectory();

}  // namespace photoline
