// The full-resolution size of a DNG file, from its TIFF directories: the
// image whose NewSubFileType is 0, in IFD0, its chain, or their SubIFDs.
#include <algorithm>
#include <cstdint>
#include <deque>
#include <limits>
#include <set>
#include <vector>

#include "common/file_reader.h"
#include "common/paths.h"
#include "rawsheet_probe/rawsheet_probe.h"

namespace photoline::rawsheet_probe {
namespace {

// Paths are narrowed into buffers of this many bytes (terminator included).
constexpr std::size_t kPathBufferBytes = 260;

constexpr std::uint16_t kTagNewSubFileType = 254;
constexpr std::uint16_t kTagImageWidth = 256;
constexpr std::uint16_t kTagImageLength = 257;
constexpr std::uint16_t kTagSubIfds = 330;
constexpr std::uint16_t kTypeShort = 3;
constexpr std::uint16_t kTypeLong = 4;
constexpr std::uint16_t kTypeIfd = 13;
constexpr std::uint16_t kTiffMagic = 42;
constexpr std::uint32_t kFullResolution = 0;  // NewSubFileType of the main image
// Bounds on a damaged or hostile file: directories visited, SubIFDs taken from one entry.
constexpr std::size_t kMaxDirectories = 256;
// Caps the read of one entry's offset list at 4 * 64 = 256 bytes, whatever count the entry claims.
constexpr std::uint32_t kMaxSubIfds = 64;

// Reads raw bytes and decodes integers in the file's byte order. header() must succeed before u16
// or u32 is used elsewhere, because it sets that order.
class TiffReader {
 public:
  explicit TiffReader(const char* path) : file_(path) {}

  // Byte order and magic number; the offset of IFD0.
  bool header(std::uint32_t& firstIfd) {
    std::vector<unsigned char> b;
    if (!file_.isOpen() || !read(0, 8, b)) return false;
    if (b[0] == 'I' && b[1] == 'I') {
      bigEndian_ = false;
    } else if (b[0] == 'M' && b[1] == 'M') {
      bigEndian_ = true;
    } else {
      return false;
    }
    // Stored before the magic number is checked, so the offset counts only when header() returns
    // true.
    firstIfd = u32(b.data() + 4);
    return u16(b.data() + 2) == kTiffMagic;
  }

  // The buffer is resized before the read, so after a failure it has n bytes that must not be
  // used.
  bool read(std::uint64_t offset, std::size_t n, std::vector<unsigned char>& out) {
    out.resize(n);
    return file_.readExactlyAt(offset, out.data(), n);
  }

  std::uint16_t u16(const unsigned char* b) const {
    // The bytes 01 2C are 300 in big-endian order and 11265 in little-endian order.
    return static_cast<std::uint16_t>(bigEndian_ ? (b[0] << 8) | b[1] : (b[1] << 8) | b[0]);
  }

  std::uint32_t u32(const unsigned char* b) const {
    return bigEndian_ ? (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) | (std::uint32_t{b[2]} << 8) | b[3]
                      : (std::uint32_t{b[3]} << 24) | (std::uint32_t{b[2]} << 16) | (std::uint32_t{b[1]} << 8) | b[0];
  }

 private:
  photoline::FileReader file_;
  bool bigEndian_ = false;
};

// A width or height left at 0 means the directory gave no usable value, and fitsInt32 then rejects
// it.
struct Directory {
  std::uint32_t subFileType = kFullResolution;  // the TIFF default
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

constexpr std::size_t kEntryBytes = 12;

// Directories still to visit, at most kMaxDirectories of them.
void enqueue(std::deque<std::uint32_t>& pending, std::uint32_t offset) {
  // Offset 0 marks the end of a chain. The limit here is on the directories waiting; GetDNGInfo
  // bounds those visited.
  if (offset != 0 && pending.size() < kMaxDirectories) pending.push_back(offset);
}

// Read one directory; its SubIFDs and the next directory go to `pending`.
bool readDirectory(TiffReader& tiff, std::uint32_t offset, Directory& dir, std::deque<std::uint32_t>& pending) {
  std::vector<unsigned char> bytes;
  if (!tiff.read(offset, 2, bytes)) return false;
  const std::size_t count = tiff.u16(bytes.data());
  // Takes all entries and the 4-byte next offset in one read, at most 65535 * 12 + 4 bytes. The
  // sum is 64-bit so that an offset near 4 GB does not wrap round to the file's start.
  if (!tiff.read(std::uint64_t{offset} + 2, count * kEntryBytes + 4, bytes)) return false;
  for (std::size_t i = 0; i < count; ++i) {
    const unsigned char* entry = bytes.data() + i * kEntryBytes;
    const std::uint16_t tag = tiff.u16(entry);
    const std::uint16_t type = tiff.u16(entry + 2);
    const std::uint32_t n = tiff.u32(entry + 4);
    if (tag == kTagSubIfds && (type == kTypeLong || type == kTypeIfd) && n > 0) {
      std::vector<unsigned char> offsets;
      // A single offset fits in the entry's 4-byte value field and is stored there. With more, the
      // field holds the position of the list.
      if (n == 1) {
        enqueue(pending, tiff.u32(entry + 8));
      } else if (tiff.read(tiff.u32(entry + 8), 4 * std::min(n, kMaxSubIfds), offsets)) {
        for (std::size_t k = 0; k + 4 <= offsets.size(); k += 4) enqueue(pending, tiff.u32(offsets.data() + k));
      }
      continue;
    }
    if (n != 1) continue;
    std::uint32_t value = 0;
    if (type == kTypeShort) {
      // A SHORT fills the first two bytes of the field. Read as four bytes, a big-endian 300 would
      // come out as 19660800.
      value = tiff.u16(entry + 8);
    } else if (type == kTypeLong) {
      value = tiff.u32(entry + 8);
    } else {
      continue;
    }
    if (tag == kTagNewSubFileType) dir.subFileType = value;
    if (tag == kTagImageWidth) dir.width = value;
    if (tag == kTagImageLength) dir.height = value;
  }
  // Queued after this directory's SubIFDs, so those are visited before the next directory in the
  // chain.
  enqueue(pending, tiff.u32(bytes.data() + count * kEntryBytes));
  return true;
}

// Rules out 0 and values above 2147483647, so the cast to the signed result keeps the number.
bool fitsInt32(std::uint32_t v) { return v > 0 && v <= static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max()); }

}  // namespace

DNGInfo GetDNGInfo(wchar_t* path) {
  DNGInfo info;
  const auto narrow = photoline::narrowPath(path, kPathBufferBytes);
  TiffReader tiff(narrow ? narrow->c_str() : nullptr);
  std::uint32_t first = 0;
  if (!tiff.header(first)) return info;
  std::deque<std::uint32_t> pending{first};
  std::set<std::uint32_t> seen;
  while (!pending.empty() && seen.size() < kMaxDirectories) {
    const std::uint32_t offset = pending.front();
    pending.pop_front();
    // An offset seen before is skipped, which ends chains that lead back to themselves.
    if (!seen.insert(offset).second) continue;
    Directory dir;
    // An unreadable directory is passed over and has queued nothing; those already waiting still
    // get their turn.
    if (!readDirectory(tiff, offset, dir, pending)) continue;
    // The first match in visiting order wins, even if a later directory holds a larger image.
    if (dir.subFileType == kFullResolution && fitsInt32(dir.width) && fitsInt32(dir.height)) {
      info.width = static_cast<std::int32_t>(dir.width);
      info.height = static_cast<std::int32_t>(dir.height);
      return info;
    }
  }
  return info;
}

}  // namespace photoline::rawsheet_probe
