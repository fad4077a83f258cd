// Decoding outside files without letting a decoder's exception out.
#include <exception>
#include <new>

#include <opencv2/imgcodecs.hpp>

#include "common/read_image.h"

namespace photoline {

cv::Mat imreadOrEmpty(const std::string& path, int flags, std::string* why) {
  try {
    return cv::imread(path, flags);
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
