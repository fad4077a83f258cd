// photoline-decode-worker: the process in which a batch's photos are decoded,
// so that a decoder that crashes, runs out of memory or hangs on one photo
// ends only this process, and the batch gives that photo an error line.
//
// It serves requests on standard input (a stream socket to the batch) until
// it closes: each request is
//   int32 flags, uint32 path length, the path's bytes
// and each reply
//   int32 rows, int32 cols, int32 type (rows 0: nothing decoded),
//   uint32 reason length, the reason's bytes, then rows x cols pixels.
// The decoder's text goes to standard error.
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>

#include <opencv2/imgcodecs.hpp>

#include "common/helper_process.h"
#include "common/read_image.h"

namespace {

bool readAll(int fd, void* out, std::size_t count) {
  auto* bytes = static_cast<char*>(out);
  while (count > 0) {
    const ssize_t got = ::read(fd, bytes, count);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    bytes += got;
    count -= static_cast<std::size_t>(got);
  }
  return true;
}

int serve(int, char**) {
  photoline::limitHelperMemory();
  ::dup2(STDERR_FILENO, STDOUT_FILENO);  // nothing a decoder prints may reach the batch's output
  constexpr std::uint32_t kLongestPath = 1 << 16;
  for (;;) {
    std::int32_t flags = 0;
    std::uint32_t length = 0;
    if (!readAll(STDIN_FILENO, &flags, sizeof flags) || !readAll(STDIN_FILENO, &length, sizeof length) ||
        length > kLongestPath)
      return photoline::kHelperDone;  // the batch has ended
    std::string path(length, '\0');
    if (!readAll(STDIN_FILENO, path.data(), length)) return photoline::kHelperDone;
    std::string why;
    cv::Mat image = photoline::imreadOrEmpty(path, flags, &why);
    if (!image.empty() && !image.isContinuous()) image = image.clone();
    const std::int32_t head[3] = {image.rows, image.cols, image.type()};
    const auto whyLength = static_cast<std::uint32_t>(why.size());
    if (!photoline::writeAll(STDIN_FILENO, head, sizeof head) ||
        !photoline::writeAll(STDIN_FILENO, &whyLength, sizeof whyLength) ||
        !photoline::writeAll(STDIN_FILENO, why.data(), why.size()) ||
        (!image.empty() && !photoline::writeAll(STDIN_FILENO, image.data, image.total() * image.elemSize())))
      return photoline::kHelperFailed;
  }
}

}  // namespace

int main(int argc, char** argv) { photoline::helperMain(argc, argv, serve); }
