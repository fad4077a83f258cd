#pragma once
// A small TIFF writer, and the DNG files it makes for the raw readers' tests.
#include <cstdint>
#include <vector>

#include "format_writers.h"

namespace photoline::testkit {

struct TiffEntry {
  std::uint16_t tag;
  std::uint16_t type;  // 1 BYTE, 2 ASCII, 3 SHORT, 4 LONG, 7 UNDEFINED, 10 SRATIONAL
  std::uint32_t count;
  Bytes data;          // the value bytes, already in the file's byte order
  int blob = -1;       // or: a LONG offset to this blob / to IFD number -(blob + 2)
};

class TiffWriter {
 public:
  explicit TiffWriter(bool bigEndian) : big_(bigEndian) {}

  Bytes u16(std::uint32_t v) const;
  Bytes u32(std::uint32_t v) const;
  TiffEntry shortEntry(std::uint16_t tag, std::uint32_t v) const { return {tag, 3, 1, u16(v)}; }
  TiffEntry longEntry(std::uint16_t tag, std::uint32_t v) const { return {tag, 4, 1, u32(v)}; }
  TiffEntry bytesEntry(std::uint16_t tag, std::uint16_t type, const Bytes& b) const {
    return {tag, type, static_cast<std::uint32_t>(b.size()), b};
  }
  TiffEntry offsetToBlob(std::uint16_t tag, int blob) const { return {tag, 4, 1, {}, blob}; }
  TiffEntry offsetToIfd(std::uint16_t tag, int ifd) const { return {tag, 4, 1, {}, -(ifd + 2)}; }

  int addBlob(Bytes b);
  // Directories are chained in the order added only when `chained` is set;
  // others are reached through SubIFD entries.
  int addIfd(std::vector<TiffEntry> entries, bool chained = false);

  // Layout: header, directories, then every out-of-line value and blob.
  Bytes build() const;

 private:
  struct Ifd {
    std::vector<TiffEntry> entries;
    bool chained;
  };
  bool big_;
  std::vector<Bytes> blobs_;
  std::vector<Ifd> ifds_;
};

// A DNG LibRaw can open: 16-bit uncompressed Bayer data, optionally behind
// an RGB thumbnail in IFD0 with the main image in a SubIFD.
// With `dataCutShort` the strip holds only a few of the bytes its header
// promises, so the file opens but its pixels cannot be unpacked.
Bytes makeDng(int width, int height, bool thumbnail, const Bytes& icc = {}, bool bigEndian = false,
              bool dataCutShort = false);

}  // namespace photoline::testkit
