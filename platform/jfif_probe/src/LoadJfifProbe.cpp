// Walk a JPEG's markers up to the first scan: the coding process of its frame
// header and the ICC profile split over its APP2 segments.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "JfifProbe/JfifProbe.h"
#include "common/file_reader.h"
#include "common/jpeg_markers.h"
#include "common/paths.h"
#include "icc/profile_description.h"

namespace photoline::jfif_probe {
namespace {

// Paths are narrowed into buffers of this many bytes (terminator included).
constexpr std::size_t kPathBufferBytes = 260;

using namespace photoline::jpeg;

// An APP2 ICC segment: this tag, then its 1-based sequence number and the count.
constexpr char kIccTag[] = "ICC_PROFILE";  // with its terminator: 12 bytes
constexpr std::size_t kIccHeaderBytes = sizeof kIccTag + 2;

// The ICC chunks seen so far, by sequence number.
struct IccChunks {
  int count = 0;
  bool broken = false;
  std::vector<std::vector<unsigned char>> chunks;

  void add(const std::vector<unsigned char>& segment) {
    if (segment.size() < kIccHeaderBytes || std::memcmp(segment.data(), kIccTag, sizeof kIccTag) != 0) return;
    const int sequence = segment[sizeof kIccTag];
    const int total = segment[sizeof kIccTag + 1];
    if (count == 0 && total > 0) {
      count = total;
      chunks.assign(static_cast<std::size_t>(total), {});
    }
    if (total != count || sequence < 1 || sequence > count || !chunks[sequence - 1].empty()) {
      broken = true;
      return;
    }
    chunks[sequence - 1].assign(segment.begin() + kIccHeaderBytes, segment.end());
  }

  // The whole profile, or nothing when a chunk is missing or the set is inconsistent.
  std::vector<unsigned char> assemble() const {
    std::vector<unsigned char> profile;
    if (broken || count == 0) return profile;
    for (const auto& chunk : chunks) {
      if (chunk.empty()) return {};
      profile.insert(profile.end(), chunk.begin(), chunk.end());
    }
    return profile;
  }
};

std::unique_ptr<wchar_t[]> copyText(const std::wstring& text) {
  auto copy = std::make_unique<wchar_t[]>(text.size() + 1);  // zero-filled
  std::copy(text.begin(), text.end(), copy.get());
  return copy;
}

}  // namespace

JfifProbeInfo LoadJfifProbe(wchar_t* path) {
  JfifProbeInfo result;
  IccChunks icc;
  const auto narrow = photoline::narrowPath(path, kPathBufferBytes);
  photoline::FileReader f(narrow ? narrow->c_str() : nullptr);
  if (f.isOpen() && f.nextByte() == kMarkerPrefix && f.nextByte() == kStartOfImage) {
    for (;;) {
      int c = f.nextByte();
      if (c != kMarkerPrefix) break;  // end of file, or not a marker where one belongs
      while (c == kMarkerPrefix) c = f.nextByte();  // fill bytes
      if (c < 0 || c == kEndOfImage || c == kStartOfScan) break;
      if (standsAlone(c)) continue;
      const int high = f.nextByte();
      const int low = f.nextByte();
      if (high < 0 || low < 0) break;
      const int length = (high << 8) | low;  // counts its own two bytes
      if (length < 2) break;
      const std::size_t payload = static_cast<std::size_t>(length - 2);
      if (c == kApp2) {
        std::vector<unsigned char> segment(payload);
        if (f.read(segment.data(), payload) != payload) break;
        icc.add(segment);
        continue;
      }
      if (isFrameHeader(c) && result.codingProcess == kNoFrameHeader) result.codingProcess = c - kFirstFrameMarker;
      if (!f.seek(static_cast<std::int64_t>(payload), SEEK_CUR)) break;
    }
  }
  const std::vector<unsigned char> profile = icc.assemble();
  result.profileDescription = copyText(photoline::profileDescription(profile.data(), profile.size()));
  return result;
}

}  // namespace photoline::jfif_probe
