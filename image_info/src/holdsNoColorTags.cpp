// Files in which exiftool cannot find any of the colour-space tags the guess
// asks for, told from their structure alone, so that no exiftool is started
// for them: its output would be empty (no debug line, no guess) and it would
// print nothing on standard error either.
//
// Two narrow classes, read strictly; anything else, and anything that does
// not read cleanly, goes to exiftool as before:
//   - a JPEG named .jpg/.jpeg/.jpe holding only SOI; APP0 segments that are
//     JFIF or JFXX; DQT, DHT, DRI and COM segments; one frame header (SOF0 to
//     SOF15 but DHT, JPG and DAC) before the first scan; scans (SOS and their
//     entropy-coded data, with stuffed bytes and restart markers only); and
//     EOI as the file's last two bytes. This is what libjpeg's and OpenCV's
//     writers produce, and ImageMagick's with -strip. No Exif, XMP, ICC,
//     Adobe or other APPn segment, no fill bytes before a marker, nothing
//     after EOI.
//   - a PNG named .png holding IHDR (first, 13 bytes), then only PLTE, tRNS,
//     pHYs, bKGD, tIME and IDAT chunks, and IEND (empty) as the file's last
//     chunk: no gAMA, cHRM, sRGB, iCCP, eXIf, text chunks, unknown chunks or
//     trailer. CRCs are not checked: exiftool does not look at them.
// exiftool also reads a user configuration (.ExifTool_config in
// $EXIFTOOL_HOME or $HOME, or beside the exiftool program) that may define
// tags of its own: where one exists, every file goes to exiftool.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/file_reader.h"
#include "common/jpeg_markers.h"
#include "image_info.h"

namespace photoline::image_info {
namespace {

using namespace photoline::jpeg;

constexpr int kStuffedZero = 0x00;

// The segment's length field (it counts its own two bytes); -1 at the end.
int segmentLength(FileReader& file) {
  const int high = file.nextByte();
  const int low = file.nextByte();
  if (high < 0 || low < 0) return -1;
  return (high << 8) | low;
}

// The payload of an APP0 segment: JFIF or JFXX, both with their terminator.
bool jfifPayload(FileReader& file, std::size_t payload) {
  constexpr std::size_t kIdentifierBytes = 5;
  char identifier[kIdentifierBytes];
  if (payload < kIdentifierBytes || file.read(identifier, kIdentifierBytes) != kIdentifierBytes) return false;
  if (std::memcmp(identifier, "JFIF", kIdentifierBytes) != 0 && std::memcmp(identifier, "JFXX", kIdentifierBytes) != 0)
    return false;
  return file.seek(static_cast<std::int64_t>(payload - kIdentifierBytes), SEEK_CUR);
}

// A frame or scan header whose length is exactly what its component count
// says: `fixed` bytes and `perComponent` for each component, the count at
// `countAt` of the payload.
bool exactHeader(FileReader& file, std::size_t payload, std::size_t countAt, std::size_t fixed,
                 std::size_t perComponent) {
  unsigned char header[2 + 3 * 255 + 8];
  if (payload > sizeof header || file.read(header, payload) != payload || payload <= countAt) return false;
  const std::size_t components = header[countAt];
  return components >= 1 && payload == fixed + perComponent * components;
}

// Past the entropy-coded data of a scan: the marker that ends it, or -1 when
// the file ends first or holds fill bytes there.
int endOfScan(FileReader& file) {
  for (;;) {
    if (!file.skipPast(kMarkerPrefix)) return -1;
    const int next = file.nextByte();
    if (next == kStuffedZero || (next >= kFirstRestart && next <= kLastRestart)) continue;
    return next == kMarkerPrefix ? -1 : next;
  }
}

bool plainJpeg(FileReader& file) {
  if (file.nextByte() != kMarkerPrefix || file.nextByte() != kStartOfImage) return false;
  bool sawFrame = false, sawScan = false;
  int marker = -1;  // a marker already read past (the one that ended a scan)
  for (;;) {
    if (marker < 0) {
      if (file.nextByte() != kMarkerPrefix) return false;
      marker = file.nextByte();
    }
    if (marker == kEndOfImage) return sawScan && file.nextByte() < 0 && file.error() == 0;
    const int length = segmentLength(file);
    if (length < 2) return false;
    const std::size_t payload = static_cast<std::size_t>(length - 2);
    if (marker == kStartOfScan) {
      // Components at 0; 1 count, 2 bytes each, then 3 bytes of spectral selection.
      if (!sawFrame || !exactHeader(file, payload, 0, 4, 2)) return false;
      sawScan = true;
      marker = endOfScan(file);
      if (marker < 0) return false;
      continue;
    }
    if (isFrameHeader(marker)) {
      // Precision, height, width, then the component count at 5; 3 bytes each.
      if (sawFrame || !exactHeader(file, payload, 5, 6, 3)) return false;
      sawFrame = true;
    } else if (marker == kApp0) {
      if (sawScan || !jfifPayload(file, payload)) return false;
    } else if (marker == kQuantTables || marker == kHuffmanTables || marker == kRestartInterval ||
               marker == kComment) {
      if (!file.seek(static_cast<std::int64_t>(payload), SEEK_CUR)) return false;
    } else {
      return false;
    }
    marker = -1;
  }
}

std::uint32_t bigEndian32(const unsigned char* b) {
  return (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) | (std::uint32_t{b[2]} << 8) | b[3];
}

bool plainPng(FileReader& file) {
  constexpr unsigned char kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  constexpr std::uint32_t kLargestChunk = 0x7FFFFFFF;
  constexpr std::uint32_t kHeaderBytes = 13;
  constexpr std::uint64_t kChunkFrame = 12;  // length, type and CRC around the data
  const auto size = file.size();
  unsigned char bytes[8];
  if (!size || !file.readExactlyAt(0, bytes, sizeof bytes) || std::memcmp(bytes, kSignature, sizeof bytes) != 0)
    return false;
  for (std::uint64_t at = sizeof kSignature; at < *size;) {
    if (!file.readExactlyAt(at, bytes, sizeof bytes)) return false;
    const std::uint32_t length = bigEndian32(bytes);
    const std::string type(reinterpret_cast<const char*>(bytes + 4), 4);
    if (length > kLargestChunk || length > *size - at || kChunkFrame > *size - at - length) return false;
    const bool first = at == sizeof kSignature;
    at += kChunkFrame + length;
    if (first != (type == "IHDR")) return false;
    if (type == "IHDR") {
      if (length != kHeaderBytes) return false;
    } else if (type == "IEND") {
      return length == 0 && at == *size;
    } else if (type != "IDAT" && type != "PLTE" && type != "tRNS" && type != "pHYs" && type != "bKGD" &&
               type != "tIME") {
      return false;
    }
  }
  return false;  // no IEND
}

bool exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

const char* nonEmpty(const char* value) { return value != nullptr && *value != '\0' ? value : nullptr; }

// Whether exiftool would read a configuration of the user's: in its home
// folder ($EXIFTOOL_HOME, else $HOME, else the current folder), or beside the
// exiftool that the search path finds.
bool exiftoolConfigured() {
  constexpr const char* kConfig = "/.ExifTool_config";
  const char* home = nonEmpty(std::getenv("EXIFTOOL_HOME"));
  if (home == nullptr) home = nonEmpty(std::getenv("HOME"));
  std::string folder = home != nullptr ? home : "";
  if (home == nullptr) {  // the Windows way, which exiftool also takes
    const char* drive = std::getenv("HOMEDRIVE");
    const char* rest = std::getenv("HOMEPATH");
    folder = std::string(drive != nullptr ? drive : "") + (rest != nullptr ? rest : "");
    if (folder.empty()) folder = ".";
  }
  if (exists(folder + kConfig)) return true;
  const char* path = std::getenv("PATH");
  const std::string search = path != nullptr ? path : "/bin:/usr/bin";  // the search posix_spawnp makes
  for (std::size_t start = 0;;) {
    const std::size_t colon = search.find(':', start);
    std::string entry = search.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
    if (entry.empty()) entry = ".";
    if (::access((entry + "/exiftool").c_str(), X_OK) == 0) return exists(entry + kConfig);
    if (colon == std::string::npos) return false;
    start = colon + 1;
  }
}

}  // namespace

bool holdsNoColorTags(int format, const char* path) {
  if (path == nullptr || (format != kFormatJpeg && format != kFormatPng)) return false;
  FileReader file(path);
  if (!file.isOpen()) return false;
  const bool plain = format == kFormatJpeg ? plainJpeg(file) : plainPng(file);
  return plain && !exiftoolConfigured();
}

}  // namespace photoline::image_info
