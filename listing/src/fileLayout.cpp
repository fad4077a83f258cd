// The structure of a JPEG or PNG file walked byte by byte, without decoding
// its pixels: whether every segment or chunk is there and whole, the first
// fault a decoder would have had to cut short or repair, and the embedded ICC
// profile on the way.
#include <cstdio>
#include <cstring>

#include <zlib.h>

#include "common/file_reader.h"
#include "common/jpeg_markers.h"
#include "listing.h"

namespace photoline::listing {
namespace {

using namespace photoline::jpeg;
using Bytes = std::vector<unsigned char>;

constexpr char kIccTag[] = "ICC_PROFILE";  // with its terminator: 12 bytes
constexpr std::size_t kIccHeaderBytes = sizeof kIccTag + 2;
constexpr unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr std::size_t kLargestProfile = 64u << 20;  // an inflated iCCP larger than this is refused

unsigned be16(const Bytes& b, std::size_t at) { return (unsigned{b[at]} << 8) | b[at + 1]; }
std::uint32_t be32(const Bytes& b, std::size_t at) {
  return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) | (std::uint32_t{b[at + 2]} << 8) | b[at + 3];
}

std::string hexMarker(int marker) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02x", marker);
  return text;
}

// The ICC chunks of APP2 segments, in sequence order.
struct IccChunks {
  int count = 0;
  bool broken = false;
  std::vector<Bytes> chunks;

  void add(const unsigned char* data, std::size_t size) {
    if (size < kIccHeaderBytes || std::memcmp(data, kIccTag, sizeof kIccTag) != 0) return;
    const int sequence = data[sizeof kIccTag];
    const int total = data[sizeof kIccTag + 1];
    if (count == 0 && total > 0) {
      count = total;
      chunks.assign(static_cast<std::size_t>(total), {});
    }
    if (total != count || sequence < 1 || sequence > count || !chunks[sequence - 1].empty()) {
      broken = true;
      return;
    }
    chunks[sequence - 1].assign(data + kIccHeaderBytes, data + size);
  }

  Bytes assemble() const {
    Bytes profile;
    if (broken || count == 0) return profile;
    for (const Bytes& chunk : chunks) {
      if (chunk.empty()) return {};
      profile.insert(profile.end(), chunk.begin(), chunk.end());
    }
    return profile;
  }
};

// Entropy-coded data of a scan from `at`: the position of the marker that
// ends it, or the file's size when the file ends inside it. Restart markers
// must come in order; the first one that does not is the layout's fault.
std::size_t skipScan(const Bytes& b, std::size_t at, FileLayout& layout) {
  int expected = 0;
  while (at < b.size()) {
    if (b[at] != kMarkerPrefix) {
      ++at;
      continue;
    }
    std::size_t next = at + 1;
    while (next < b.size() && b[next] == kMarkerPrefix) ++next;  // fill bytes
    if (next >= b.size()) return b.size();
    const int marker = b[next];
    if (marker == 0) {  // a stuffed 0xFF data byte
      at = next + 1;
      continue;
    }
    if (marker >= kFirstRestart && marker <= kLastRestart) {
      if (marker - kFirstRestart != expected && layout.warning.empty())
        layout.warning = "Corrupt JPEG data: found marker " + hexMarker(marker) + " instead of RST" +
                         std::to_string(expected);
      expected = (marker - kFirstRestart + 1) % 8;
      at = next + 1;
      continue;
    }
    return at;
  }
  return b.size();
}

void walkJpeg(const Bytes& b, FileLayout& layout, bool headerOnly) {
  layout.format = "jpeg";
  IccChunks icc;
  bool sawScan = false;
  std::size_t at = 2;
  const auto fault = [&](const std::string& why) {
    if (layout.warning.empty()) layout.warning = why;
  };
  while (true) {
    // Bytes that are no marker where one should be: the decoder skips them.
    std::size_t extraneous = 0;
    while (at < b.size() && b[at] != kMarkerPrefix) {
      ++at;
      ++extraneous;
    }
    while (at + 1 < b.size() && b[at + 1] == kMarkerPrefix) ++at;  // fill bytes
    if (at + 1 >= b.size()) {
      layout.complete = false;
      fault("Premature end of JPEG file");
      break;
    }
    const int marker = b[at + 1];
    if (extraneous > 0)
      fault("Corrupt JPEG data: " + std::to_string(extraneous) + " extraneous bytes before marker " + hexMarker(marker));
    if (marker == kEndOfImage) {
      if (!sawScan) {
        layout.complete = false;
        fault("JPEG datastream contains no image");
      }
      break;
    }
    if (standsAlone(marker)) {
      at += 2;
      continue;
    }
    if (at + 4 > b.size() || at + 2 + be16(b, at + 2) > b.size()) {
      layout.complete = false;
      fault("Premature end of JPEG file");
      break;
    }
    const std::size_t length = be16(b, at + 2);
    if (length < 2) {
      layout.complete = false;
      fault("Bogus marker length");
      break;
    }
    if (marker == kApp2) icc.add(b.data() + at + 4, length - 2);
    at += 2 + length;
    if (marker == kStartOfScan) {
      sawScan = true;
      if (headerOnly) break;
      at = skipScan(b, at, layout);
    }
  }
  layout.icc = icc.assemble();
}

// A zlib stream inflated whole, or nothing when it is damaged or too large.
Bytes inflated(const unsigned char* data, std::size_t size) {
  Bytes out;
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return out;
  z.next_in = const_cast<unsigned char*>(data);
  z.avail_in = static_cast<uInt>(size);
  unsigned char buffer[16384];
  int status = Z_OK;
  while (status == Z_OK) {
    z.next_out = buffer;
    z.avail_out = sizeof buffer;
    status = inflate(&z, Z_NO_FLUSH);
    out.insert(out.end(), buffer, buffer + (sizeof buffer - z.avail_out));
    if (out.size() > kLargestProfile) status = Z_MEM_ERROR;
    if (status == Z_BUF_ERROR && z.avail_in == 0) break;
  }
  inflateEnd(&z);
  if (status != Z_STREAM_END) out.clear();
  return out;
}

void walkPng(const Bytes& b, FileLayout& layout, bool headerOnly) {
  layout.format = "png";
  std::size_t at = sizeof kPngSignature;
  bool sawData = false;
  while (true) {
    if (at + 8 > b.size()) {
      layout.complete = false;
      layout.warning = at == b.size() ? "Premature end of PNG file (no IEND chunk)" : "Premature end of PNG file";
      return;
    }
    const std::uint32_t length = be32(b, at);
    const std::string type(reinterpret_cast<const char*>(b.data() + at + 4), 4);
    if (length > 0x7FFFFFFFu) {
      layout.complete = false;
      layout.warning = type + ": chunk length out of range";
      return;
    }
    if (at + 12 + std::size_t{length} > b.size()) {
      layout.complete = false;
      layout.warning = "Premature end of PNG file (in " + type + ")";
      return;
    }
    const unsigned char* data = b.data() + at + 8;
    const uLong crc = crc32(crc32(0L, Z_NULL, 0), b.data() + at + 4, length + 4);
    if (crc != be32(b, at + 8 + length) && layout.warning.empty()) {
      // libpng stops at a bad CRC in a critical chunk and drops an ancillary one.
      layout.warning = type + ": CRC error";
      if (type[0] >= 'A' && type[0] <= 'Z') layout.complete = false;
    }
    if (type == "iCCP" && layout.icc.empty()) {
      const unsigned char* end = data + length;
      const unsigned char* name = static_cast<const unsigned char*>(std::memchr(data, 0, length));
      if (name != nullptr && name + 2 <= end && name[1] == 0) layout.icc = inflated(name + 2, end - (name + 2));
    }
    if (type == "IDAT") {
      sawData = true;
      if (headerOnly) return;
    }
    if (type == "IEND") {
      if (!sawData) {
        layout.complete = false;
        if (layout.warning.empty()) layout.warning = "Not enough image data";
      }
      return;
    }
    at += 12 + std::size_t{length};
  }
}

}  // namespace

FileLayout readFileLayout(const std::string& path, bool headerOnly) {
  FileLayout layout;
  FileReader in(path);
  const auto size = in.size();
  if (!in || !size) return layout;
  Bytes b(static_cast<std::size_t>(*size));
  b.resize(in.readAt(0, b.data(), b.size()));
  if (b.size() >= 3 && b[0] == 0xFF && b[1] == kStartOfImage && b[2] == kMarkerPrefix) {
    walkJpeg(b, layout, headerOnly);
  } else if (b.size() >= sizeof kPngSignature && std::memcmp(b.data(), kPngSignature, sizeof kPngSignature) == 0) {
    walkPng(b, layout, headerOnly);
  }
  return layout;
}

}  // namespace photoline::listing
