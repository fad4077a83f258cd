// Loading through the image library, kept from running away on damaged files.
//
// Some of the library's loaders carry on as if every read had succeeded: at
// the end of a cut file the PICT loader reads opcodes forever and the XBM
// loader waits forever for values that never come (as it does on the 16-bit
// words of the older X10 form), the PSD loader unpacks run-length rows from
// bytes it never got and writes past its buffers, and the KOALA and PCD
// loaders make a whole picture of an empty file. Those formats read through
// a handle of our own that throws a `const char*` once a loader asks for
// more bytes past the end than it may: the library's loaders catch such a
// message and give up with no bitmap. The KOALA loader catches nothing, so
// the message is also caught around the load (it throws before that loader
// has allocated anything). The PSD and PCD loaders leak their buffers, the
// PSD one its whole bitmap, when they give up that way, so a file too short
// for what their header promises is refused before they start.
#include <algorithm>
#include <cstdint>
#include <cstdio>

#include <FreeImage.h>

#include "common/file_reader.h"
#include "image_info.h"

namespace photoline::image_info {
namespace {

constexpr const char* kReadPastEnd = "read past the end of the file";

// No limit: the library's own reads.
constexpr long kUnlimited = -1;

// A PICT cut inside its pixel rows still loads, with about two reads past the
// end for each missing row, and a picture has at most 32767 rows. Its opcode
// loop at the end of a file cut before the pixel data reads forever: about a
// million reads stop it in a tenth of a second.
constexpr long kPictReadsPastEnd = 1L << 20;

// The PCD loader reads the 768 x 512 base image (a luma row pair and its
// chroma, 1.5 bytes a pixel) from the fixed place 0x30000.
constexpr std::uint64_t kPcdBaseImageEnd = 0x30000 + 768 * 512 * 3 / 2;

// The file behind the handle, and how many more reads may come back short.
struct GuardedFile {
  FileReader* file;
  long readsPastEndLeft;
};

unsigned DLL_CALLCONV readGuarded(void* buffer, unsigned size, unsigned count, fi_handle handle) {
  auto* guarded = static_cast<GuardedFile*>(handle);
  const std::size_t got = guarded->file->readItems(buffer, size, count);
  if (got < count) {
    if (guarded->readsPastEndLeft == 0) throw kReadPastEnd;
    --guarded->readsPastEndLeft;
  }
  return static_cast<unsigned>(got);
}

unsigned DLL_CALLCONV writeNothing(void*, unsigned, unsigned, fi_handle) { return 0; }

int DLL_CALLCONV seekGuarded(fi_handle handle, long offset, int origin) {
  return static_cast<GuardedFile*>(handle)->file->seek(offset, origin) ? 0 : -1;
}

long DLL_CALLCONV tellGuarded(fi_handle handle) {
  return static_cast<long>(static_cast<GuardedFile*>(handle)->file->tell());
}

// The file's size in bytes; 0 when it cannot be told.
std::uint64_t sizeOf(FileReader& file) { return file.size().value_or(0); }

std::uint64_t bigEndian(const unsigned char* bytes, std::size_t count) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < count; ++i) value = (value << 8) | bytes[i];
  return value;
}

// Reads exactly `count` bytes at `offset`, none of them past `fileSize`.
bool readAt(FileReader& file, std::uint64_t fileSize, std::uint64_t offset, unsigned char* out, std::size_t count) {
  if (offset > fileSize || count > fileSize - offset) return false;
  return file.readExactlyAt(offset, out, count);
}

enum class PsdPixels { kUnknown, kRaw, kPackedWhole, kPackedCut, kOther };

// How a Photoshop file stores its merged pixel data: after the 26-byte header
// ("8BPS", version 1, or 2 for the large form) come three sections, each
// behind its length (colour-mode data, image resources, layers and masks,
// whose length takes 8 bytes in the large form), then the 2-byte compression
// method: 0 raw samples, 1 PackBits rows behind a table of their byte counts,
// one count (2 bytes, 4 in the large form) for each row of each channel.
PsdPixels psdPixels(FileReader& file, std::uint64_t fileSize) {
  unsigned char header[26];
  if (!readAt(file, fileSize, 0, header, sizeof header)) return PsdPixels::kUnknown;
  if (header[0] != '8' || header[1] != 'B' || header[2] != 'P' || header[3] != 'S') return PsdPixels::kUnknown;
  const std::uint64_t version = bigEndian(header + 4, 2);
  if (version != 1 && version != 2) return PsdPixels::kUnknown;
  const bool large = version == 2;

  std::uint64_t position = sizeof header;
  const std::size_t lengthBytes[] = {4, 4, large ? 8u : 4u};
  for (const std::size_t bytes : lengthBytes) {
    unsigned char length[8];
    if (!readAt(file, fileSize, position, length, bytes)) return PsdPixels::kUnknown;
    const std::uint64_t sectionLength = bigEndian(length, bytes);
    if (sectionLength > fileSize) return PsdPixels::kUnknown;  // also keeps the sum from overflowing
    position += bytes + sectionLength;
  }
  unsigned char method[2];
  if (!readAt(file, fileSize, position, method, sizeof method)) return PsdPixels::kUnknown;
  position += sizeof method;
  const std::uint64_t compression = bigEndian(method, sizeof method);
  if (compression == 0) return PsdPixels::kRaw;
  if (compression != 1) return PsdPixels::kOther;

  // Every row the table counts must be in the file. At most 65535 channels
  // of 2^32 rows of 4-byte counts: no overflow.
  const std::uint64_t rows = bigEndian(header + 12, 2) * bigEndian(header + 14, 4);
  const std::size_t countBytes = large ? 4 : 2;
  if (rows * countBytes > fileSize - position) return PsdPixels::kPackedCut;
  std::uint64_t end = position + rows * countBytes;
  unsigned char counts[4096];
  for (std::uint64_t done = 0; done < rows;) {
    const std::uint64_t batch = std::min<std::uint64_t>(rows - done, sizeof counts / countBytes);
    if (!readAt(file, fileSize, position + done * countBytes, counts, batch * countBytes)) return PsdPixels::kPackedCut;
    for (std::uint64_t i = 0; i < batch; ++i) end += bigEndian(counts + i * countBytes, countBytes);
    if (end > fileSize) return PsdPixels::kPackedCut;
    done += batch;
  }
  return PsdPixels::kPackedWhole;
}

// How the format's file is loaded.
struct LoadPlan {
  bool load;          // false: the file cannot hold what the loader will read
  long readsPastEnd;  // reads that may come back short before the load stops, or kUnlimited
};

LoadPlan planLoad(FREE_IMAGE_FORMAT format, FileReader& file) {
  switch (format) {
    case FIF_KOALA:  // 10001 bytes of picture, with no mark to check
    case FIF_XBM:    // a cut file never loads, it only hangs or fails
      return {true, 0};
    case FIF_PICT:
      return {true, kPictReadsPastEnd};
    case FIF_PCD:
      return {sizeOf(file) >= kPcdBaseImageEnd, 0};
    case FIF_PSD:
      switch (psdPixels(file, sizeOf(file))) {
        case PsdPixels::kRaw:  // cut raw samples load as they always have
          return {true, kUnlimited};
        case PsdPixels::kPackedCut:  // the loader would unpack bytes it never read
          return {false, 0};
        default:  // a header cut short never loads anyway
          return {true, 0};
      }
    default:
      return {true, kUnlimited};
  }
}

bool mayRunAway(FREE_IMAGE_FORMAT format) {
  return format == FIF_KOALA || format == FIF_XBM || format == FIF_PICT || format == FIF_PCD || format == FIF_PSD;
}

}  // namespace

FIBITMAP* loadBitmap(int format, const char* path, int flags) {
  if (path == nullptr) return nullptr;
  const auto fif = static_cast<FREE_IMAGE_FORMAT>(format);
  if (!mayRunAway(fif)) return FreeImage_Load(fif, path, flags);

  FileReader file(path);
  if (!file) return nullptr;
  const LoadPlan plan = planLoad(fif, file);
  if (!plan.load) return nullptr;
  if (plan.readsPastEnd == kUnlimited) {
    file = FileReader();
    return FreeImage_Load(fif, path, flags);
  }
  // Loaders read from where the handle stands: the start (positioned reads
  // above left it there).
  GuardedFile guarded{&file, plan.readsPastEnd};
  FreeImageIO io{readGuarded, writeNothing, seekGuarded, tellGuarded};
  try {
    return FreeImage_LoadFromHandle(fif, &io, static_cast<fi_handle>(&guarded), flags);
  } catch (const char*) {  // a loader that does not catch the message itself
    return nullptr;
  }
}

}  // namespace photoline::image_info
