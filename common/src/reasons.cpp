/*
 * Puts into words why a path could not be read as a photo. File system causes are settled first.
 * Then the leading bytes go through sniffImage and sniffFormat, and the format found is compared
 * with the one the file name promises. What passes these checks is put down to damage, so the
 * order of the tests decides which reason is given.
 */
#include "common/reasons.h"

#include "common/image_sniff.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace photoline {

std::string reasonForErrno(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR: return "no such file";
    case EACCES:
    case EPERM: return "permission denied";
    case EISDIR: return "is a folder";
    case ELOOP: return "too many levels of symbolic links";
    case ENAMETOOLONG: return "file name too long";
    default: {
      std::string text = std::strerror(error);
      // Lower case lets the system's text follow a colon like the fixed reasons above. The cast
      // matters because tolower is undefined for negative char values.
      if (!text.empty()) text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
      return text;
    }
  }
}

namespace {

// The length is passed in because signatures such as "II*\0" hold zero bytes, where strlen would
// stop early.
bool startsWith(const std::string& s, const char* prefix, std::size_t n) {
  return s.size() >= n && std::memcmp(s.data(), prefix, n) == 0;
}

// Printable text (UTF-8 allowed): no control bytes other than blanks and line ends.
bool looksLikeText(const std::string& head) {
  // Bytes from 0x80 up pass without a check that they form valid UTF-8. An empty head passes too,
  // but unreadableReason has returned before that can happen.
  return std::all_of(head.begin(), head.end(), [](char ch) {
    const auto c = static_cast<unsigned char>(ch);
    return c >= 0x20 || c == '\n' || c == '\r' || c == '\t' || c == '\f';
  });
}

// Formats the photo reader does not decode at all.
bool unreadFormat(const std::string& format) {
  return format == "GIF" || format == "PSD" || format == "HEIF" || format == "SVG";
}

// The format a file name's extension promises ("" when it promises none we know).
std::string formatOfName(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  const std::size_t dot = path.find_last_of('.');
  // A dot before the last slash belongs to a folder: "/a.b/photo" has no extension.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  std::string ext = path.substr(dot + 1);
  for (auto& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (ext == "jpg" || ext == "jpeg" || ext == "jpe" || ext == "jfif") return "JPEG";
  if (ext == "png") return "PNG";
  if (ext == "gif") return "GIF";
  if (ext == "bmp" || ext == "dib") return "BMP";
  if (ext == "tif" || ext == "tiff") return "TIFF";
  if (ext == "webp") return "WebP";
  if (ext == "psd") return "PSD";
  return "";
}

}  // namespace

// The text test has to stay last, since "%PDF", "<svg" and a plain "P3" header are printable as
// well and would be reported as text.
std::string sniffFormat(const std::string& h) {
  if (startsWith(h, "\xFF\xD8\xFF", 3)) return "JPEG";
  if (startsWith(h, "\x89PNG\r\n\x1A\n", 8)) return "PNG";
  if (startsWith(h, "GIF8", 4)) return "GIF";
  if (startsWith(h, "BM", 2)) return "BMP";
  if (startsWith(h, "II*\0", 4) || startsWith(h, "MM\0*", 4)) return "TIFF";
  // The size test comes before compare, which throws when its start lies past the end of the
  // string.
  if (startsWith(h, "RIFF", 4) && h.size() >= 12 && h.compare(8, 4, "WEBP") == 0) return "WebP";
  if (startsWith(h, "8BPS", 4)) return "PSD";
  if (h.size() >= 12 && h.compare(4, 4, "ftyp") == 0) return "HEIF";
  if (startsWith(h, "\0\0\0\x0CjP  ", 8) || startsWith(h, "\xFF\x4F\xFF\x51", 4)) return "JPEG 2000";
  if (startsWith(h, "v/1\x01", 4)) return "OpenEXR";
  if (startsWith(h, "#?RADIANCE", 10) || startsWith(h, "#?RGBE", 6)) return "Radiance HDR";
  if (h.size() >= 2 && h[0] == 'P' && h[1] >= '1' && h[1] <= '7') return "PNM";
  if (startsWith(h, "%PDF", 4)) return "PDF document";
  if (startsWith(h, "PK\3\4", 4)) return "ZIP archive";
  if (startsWith(h, "<svg", 4) || (startsWith(h, "<?xml", 5) && h.find("<svg") != std::string::npos)) return "SVG";
  if (looksLikeText(h)) return "text";
  return "";
}

// Meant for a file that has already failed to load. Nothing is decoded here, so a sound PNG with a
// matching name would also be called damaged.
std::string unreadableReason(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return reasonForErrno(errno);
  if (S_ISDIR(st.st_mode)) return "is a folder";
  // Checked before open, because opening a pipe that has no writer would block.
  if (!S_ISREG(st.st_mode)) return "not a regular file";
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return reasonForErrno(errno);
  std::string head(4096, '\0');
  const ssize_t n = ::pread(fd, head.data(), head.size(), 0);
  char tail[2] = {0, 0};
  const bool hasTail = st.st_size >= 2 && ::pread(fd, tail, 2, st.st_size - 2) == 2;
  ::close(fd);
  if (n < 0) return reasonForErrno(errno);
  if (n == 0) return "not an image (empty file)";
  // Cuts off the zero filling of a short file, which would otherwise count as control bytes and
  // hide plain text.
  head.resize(static_cast<std::size_t>(n));
  // Formats a decoder could take but the suite does not read (see image_sniff.h).
  const ImageSniff decodable = sniffImage(head);
  // Only kinds that sniffFormat has no name for are answered here. A refused GIF or WebP goes on
  // and gets its wording below.
  if (!decodable.readable && (decodable.kind == "DICOM" || decodable.kind == "PFM" || decodable.kind == "NITF"))
    return "not an image photoline reads (" + decodable.kind + ")";
  const std::string format = sniffFormat(head);
  if (format.empty()) return "not an image (unrecognised data)";
  if (format == "text" || format == "PDF document" || format == "ZIP archive") return "not an image (" + format + ")";
  if (unreadFormat(format)) return "not an image photoline reads (" + format + ")";
  const std::string named = formatOfName(path);
  // PNG bytes in "a.jpg" give "PNG data under a JPEG name". An extension formatOfName does not
  // know makes no promise and skips this test.
  if (!named.empty() && named != format) return format + " data under a " + named + " name";
  // A JPEG ends with its end-of-image marker; without it the file was cut short.
  if (format == "JPEG" && hasTail && !(tail[0] == '\xFF' && tail[1] == '\xD9')) return "not an image (truncated JPEG)";
  return "not an image (damaged " + format + ")";
}

}  // namespace photoline
