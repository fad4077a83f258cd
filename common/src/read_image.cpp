// Decoding outside files without letting a decoder's exception (or abort) out.
#include <cstring>
#include <exception>
#include <new>

#include <opencv2/imgcodecs.hpp>

#include "common/read_image.h"

#include "common/file_reader.h"

namespace photoline {
namespace {

bool startsWith(const std::string& head, const char* magic, std::size_t length) {
  return head.size() >= length && std::memcmp(head.data(), magic, length) == 0;
}

// True when OpenCV would hand the file to its DICOM decoder: "DICM" at byte
// 128 and none of the signatures of the decoders it tries first (BMP, HDR,
// JPEG, WebP, Sun raster, PNM, PFM, TIFF, PNG). Debian's GDCM behind that
// decoder aborts the whole process on a damaged file, and no product photo is
// a DICOM file, so such files are not read.
bool decodesAsDicom(const std::string& path) {
  FileReader in(path);
  std::string head(132, '\0');
  head.resize(in.read(head.data(), head.size()));
  if (head.size() < 132 || head.compare(128, 4, "DICM") != 0) return false;
  const auto space = [&](std::size_t i) { return head[i] == ' ' || (head[i] >= '\t' && head[i] <= '\r'); };
  const bool pnm = head[0] == 'P' && head[1] >= '1' && head[1] <= '6' && space(2);
  const bool pfm = head[0] == 'P' && (head[1] == 'F' || head[1] == 'f') && space(2);
  const bool webp = startsWith(head, "RIFF", 4) && head.compare(8, 4, "WEBP") == 0;
  return !(startsWith(head, "BM", 2) || startsWith(head, "#?RGBE", 6) || startsWith(head, "#?RADIANCE", 10) ||
           startsWith(head, "\xff\xd8\xff", 3) || webp || startsWith(head, "\x59\xa6\x6a\x95", 4) || pnm || pfm ||
           startsWith(head, "II*\0", 4) || startsWith(head, "MM\0*", 4) || startsWith(head, "II+\0", 4) ||
           startsWith(head, "MM\0+", 4) || startsWith(head, "\x89PNG\r\n\x1a\n", 8));
}

}  // namespace

cv::Mat imreadOrEmpty(const std::string& path, int flags, std::string* why) {
  if (decodesAsDicom(path)) {
    if (why != nullptr) *why = "DICOM files are not read";
    return cv::Mat();
  }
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
