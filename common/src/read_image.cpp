// Decoding outside files without letting a decoder's exception (or abort) out.
#include <unistd.h>

#include <exception>
#include <new>

#include <opencv2/imgcodecs.hpp>

#include "common/read_image.h"

#include "common/file_reader.h"
#include "common/image_sniff.h"

namespace photoline {

cv::Mat imreadOrEmpty(const std::string& path, int flags, std::string* why) {
  FileReader in(path);
  if (!in) {
    if (why != nullptr && in.notRegular()) *why = "not a regular file";
    return cv::Mat();
  }
  unsigned char head[kImageSniffBytes];
  const ImageSniff sniff = sniffImage(head, in.readAt(0, head, sizeof head));
  if (!sniff.readable) {
    if (why != nullptr) *why = refusedImageReason(sniff);
    return cv::Mat();
  }
  // The decoder opens the descriptor sniffed, not the name again.
  const std::string opened = "/proc/self/fd/" + std::to_string(in.fd());
  const std::string& source = ::access(opened.c_str(), R_OK) == 0 ? opened : path;
  try {
    return cv::imread(source, flags);
  } catch (const cv::Exception& e) {
    if (why != nullptr) *why = e.err;
  } catch (const std::bad_alloc&) {
    if (why != nullptr) *why = "out of memory";
  } catch (const std::exception& e) {
    if (why != nullptr) *why = e.what();
  }
  return cv::Mat();
}

}  // namespace photoline
