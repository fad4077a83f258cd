/*
 * Assembles a TIFF file in memory and uses that to build small DNG samples. Blobs and directories
 * are registered first and named by the index their add call returns; build() then works out where
 * each one lands and turns those indexes into file offsets. Values must be encoded by the same
 * writer that builds the file, since the byte order is fixed when it is constructed.
 */
#include "tiff_writer.h"

#include <algorithm>
#include <utility>

namespace photoline::testkit {
namespace {

void append(Bytes& out, const Bytes& b) { out.insert(out.end(), b.begin(), b.end()); }

}  // namespace

Bytes TiffWriter::u16(std::uint32_t v) const {
  return big_ ? Bytes{static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v)}
              : Bytes{static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8)};
}

Bytes TiffWriter::u32(std::uint32_t v) const {
  Bytes b(4);
  // Byte i counts from the least significant: 42 becomes 42,0,0,0 in little-endian order and
  // 0,0,0,42 in big-endian.
  for (int i = 0; i < 4; ++i) b[big_ ? 3 - i : i] = static_cast<unsigned char>(v >> (8 * i));
  return b;
}

int TiffWriter::addBlob(Bytes b) {
  blobs_.push_back(std::move(b));
  return static_cast<int>(blobs_.size()) - 1;
}

int TiffWriter::addIfd(std::vector<TiffEntry> entries, bool chained) {
  // TIFF wants a directory's entries in ascending tag order, so callers may list them in any
  // order.
  std::sort(entries.begin(), entries.end(), [](const TiffEntry& a, const TiffEntry& b) { return a.tag < b.tag; });
  ifds_.push_back({std::move(entries), chained});
  return static_cast<int>(ifds_.size()) - 1;
}

Bytes TiffWriter::build() const {
  std::vector<std::uint32_t> ifdOffsets;
  std::uint32_t pos = 8;
  for (const auto& ifd : ifds_) {
    ifdOffsets.push_back(pos);
    // Entry count, 12 bytes an entry, then the link to the next directory: 17 entries take 2 + 204
    // + 4 = 210 bytes, so a second directory starts at 218.
    pos += 2 + 12 * static_cast<std::uint32_t>(ifd.entries.size()) + 4;
  }
  Bytes tail;
  auto place = [&](const Bytes& b) {
    // TIFF offsets must be even, so an odd-length value is followed by a padding byte before the
    // next one.
    if ((pos + tail.size()) % 2) tail.push_back(0);
    const auto at = static_cast<std::uint32_t>(pos + tail.size());
    tail.insert(tail.end(), b.begin(), b.end());
    return at;
  };
  std::vector<std::uint32_t> blobOffsets;
  // Blobs are placed before any directory is written, so entries can look up their offsets.
  for (const auto& b : blobs_) blobOffsets.push_back(place(b));
  Bytes out = big_ ? Bytes{'M', 'M'} : Bytes{'I', 'I'};
  append(out, u16(42));
  append(out, u32(8));
  for (std::size_t i = 0; i < ifds_.size(); ++i) {
    append(out, u16(static_cast<std::uint32_t>(ifds_[i].entries.size())));
    for (const auto& e : ifds_[i].entries) {
      append(out, u16(e.tag));
      append(out, u16(e.type));
      append(out, u32(e.count));
      if (e.blob >= 0) {
        append(out, u32(blobOffsets[e.blob]));
      } else if (e.blob <= -2) {
        // Undoes offsetToIfd: directory 1 is stored as -3, and -(-3 + 2) gives 1 again.
        append(out, u32(ifdOffsets[-(e.blob + 2)]));
      } else if (e.data.size() <= 4) {
        // A value of up to four bytes sits in the entry itself, left-aligned in either byte order:
        // a big-endian SHORT 16 is 0,16,0,0.
        Bytes v = e.data;
        v.resize(4, 0);
        append(out, v);
      } else {
        // The tail grows while directories are written, but their total size is already in pos, so
        // the offset stays right.
        append(out, u32(place(e.data)));
      }
    }
    const bool chainNext = i + 1 < ifds_.size() && ifds_[i + 1].chained;
    append(out, u32(chainNext ? ifdOffsets[i + 1] : 0));
  }
  append(out, tail);
  return out;
}

Bytes makeDng(int width, int height, bool thumbnail, const Bytes& icc, bool bigEndian, bool dataCutShort) {
  TiffWriter t(bigEndian);
  const int raw = t.addBlob(Bytes(dataCutShort ? 16 : static_cast<std::size_t>(width) * height * 2, 0x10));
  std::vector<TiffEntry> main = {
      t.longEntry(254, 0),      t.longEntry(256, width),         t.longEntry(257, height),
      t.shortEntry(258, 16),    t.shortEntry(259, 1),            t.shortEntry(262, 32803),
      t.offsetToBlob(273, raw), t.shortEntry(277, 1),            t.longEntry(278, height),
      t.longEntry(279, static_cast<std::uint32_t>(width) * height * 2), t.shortEntry(284, 1),
      {33421, 3, 2, [&] { Bytes b = t.u16(2); Bytes c = t.u16(2); b.insert(b.end(), c.begin(), c.end()); return b; }()},
      t.bytesEntry(33422, 1, {0, 1, 1, 2}),
  };
  Bytes matrix;
  for (int i = 0; i < 9; ++i) {
    // Indexes 0, 4 and 8 are the diagonal: 10000/10000 there and 0/10000 elsewhere make an
    // identity matrix.
    const Bytes n = t.u32(i % 4 == 0 ? 10000 : 0), d = t.u32(10000);
    matrix.insert(matrix.end(), n.begin(), n.end());
    matrix.insert(matrix.end(), d.begin(), d.end());
  }
  std::vector<TiffEntry> camera = {
      t.bytesEntry(271, 2, {'T', 'e', 's', 't', 0}),
      t.bytesEntry(272, 2, {'M', 'o', 'd', 'e', 'l', 0}),
      t.bytesEntry(50706, 1, {1, 4, 0, 0}),
      t.bytesEntry(50708, 2, {'T', 'e', 's', 't', ' ', 'M', 'o', 'd', 'e', 'l', 0}),
      {50721, 10, 9, matrix},
      t.shortEntry(50778, 21),
  };
  if (!icc.empty()) camera.push_back(t.bytesEntry(34675, 7, icc));
  if (thumbnail) {
    const int pixels = t.addBlob(Bytes(8 * 6 * 3, 0x80));
    std::vector<TiffEntry> ifd0 = {t.longEntry(254, 1),        t.longEntry(256, 8),     t.longEntry(257, 6),
                                   t.shortEntry(258, 8),       t.shortEntry(259, 1),    t.shortEntry(262, 2),
                                   t.offsetToBlob(273, pixels), t.shortEntry(277, 3),   t.longEntry(278, 6),
                                   t.longEntry(279, 8 * 6 * 3), t.offsetToIfd(330, 1)};
    ifd0.insert(ifd0.end(), camera.begin(), camera.end());
    // Must be added before the main image, because its tag 330 entry already refers to directory
    // 1.
    t.addIfd(ifd0);
    t.addIfd(main);
  } else {
    main.insert(main.end(), camera.begin(), camera.end());
    t.addIfd(main);
  }
  return t.build();
}

}  // namespace photoline::testkit
