#pragma once
#include <string>
#include <vector>

#include <opencv2/core.hpp>

namespace photoline {

// Replace the file at path with content in one step: written to a temporary
// file beside it (made with mkstemp) and renamed over it, so a reader sees the
// old file or the new one, never half of one. The file keeps its mode when it
// exists (else a new file's mode under the umask); a symlink at path is
// replaced, not written through. A character device or a FIFO at path
// (/dev/null, /dev/full, a pipe) is written in place instead, never replaced.
// False, with nothing changed at path and no temporary file left, on any
// failure (a full disk, a read-only or missing folder, a path under a regular
// file); why, when given, then says what failed ("cannot write PATH: reason").
bool replaceFile(const std::string& path, const std::string& content, std::string* why = nullptr);

// Encode image in the format the extension of path names, exactly as
// cv::imwrite would choose and encode it, then replaceFile the bytes. False,
// with why set and nothing changed at path, when no encoder knows the
// extension, the encoder refuses the image or the file cannot be written.
// Never throws.
bool replaceImageFile(const std::string& path, const cv::Mat& image, const std::vector<int>& params = {},
                      std::string* why = nullptr);

}  // namespace photoline
