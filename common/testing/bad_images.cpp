/*
 * Builds small BMP, PFM and PNG files in memory whose headers do not fit their pixel data, and
 * writes byte strings to disk. The put helpers append integers in the byte order each format
 * wants: low byte first for BMP, high byte first for PNG. The builders return plain strings, which
 * writeBytes stores unchanged.
 */
#include "bad_images.h"

#include <fstream>
#include <vector>

#include <zlib.h>

namespace photoline::testkit {
namespace {

void put16(std::string& s, std::uint16_t v) {
  s += static_cast<char>(v & 0xff);
  s += static_cast<char>(v >> 8);
}

void put32(std::string& s, std::uint32_t v) {
  put16(s, static_cast<std::uint16_t>(v & 0xffff));
  put16(s, static_cast<std::uint16_t>(v >> 16));
}

void put32be(std::string& s, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) s += static_cast<char>((v >> shift) & 0xff);
}

// The length field counts the data alone, while the CRC covers the type and the data. IEND with no
// data therefore has length 0 and a CRC over its four letters.
void pngChunk(std::string& png, const char* type, const std::string& data) {
  put32be(png, static_cast<std::uint32_t>(data.size()));
  const std::string body = std::string(type, 4) + data;
  png += body;
  put32be(png, static_cast<std::uint32_t>(
                   crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
}

}  // namespace

std::string hugeHeaderBmp(std::int32_t width, std::int32_t height) {
  std::string bmp = "BM";
  put32(bmp, 70);  // file size
  put32(bmp, 0);   // reserved
  put32(bmp, 54);  // pixel data offset
  put32(bmp, 40);  // info header size
  put32(bmp, static_cast<std::uint32_t>(width));
  put32(bmp, static_cast<std::uint32_t>(height));
  put16(bmp, 1);   // planes
  put16(bmp, 24);  // bits per pixel
  put32(bmp, 0);   // no compression
  put32(bmp, 0);   // image size
  put32(bmp, 2835);
  put32(bmp, 2835);
  put32(bmp, 0);
  put32(bmp, 0);
  // The headers take 14 + 40 = 54 bytes, the pixel offset given above; 16 more bring the file to
  // the stated 70.
  bmp.append(16, '\0');
  return bmp;
}

// The negative scale marks the samples as little-endian.
std::string zeroWidthPfm() { return "PF\n0 5\n-1.0\n" + std::string(60, '\0'); }

std::string truncatedHugePng(std::uint32_t width, std::uint32_t height) {
  std::string png = "\x89PNG\r\n\x1a\n";
  std::string header;
  put32be(header, width);
  put32be(header, height);
  header += '\x10';  // 16 bits per sample
  header += '\x06';  // RGBA
  // Compression method, filter method and no interlacing, which completes the 13 bytes of IHDR.
  header.append(3, '\0');
  pngChunk(png, "IHDR", header);
  // One compressed row of zeros: far too little for the image.
  std::vector<unsigned char> row(1 + static_cast<std::size_t>(width) * 8, 0);
  // compress needs room for its worst case; it then overwrites packedSize with the length used,
  // and that many bytes go into IDAT.
  std::vector<unsigned char> packed(compressBound(static_cast<uLong>(row.size())));
  uLongf packedSize = static_cast<uLongf>(packed.size());
  compress(packed.data(), &packedSize, row.data(), static_cast<uLong>(row.size()));
  pngChunk(png, "IDAT", std::string(reinterpret_cast<const char*>(packed.data()), packedSize));
  pngChunk(png, "IEND", "");
  return png;
}

std::vector<std::string> writeHeadersOutOfRange(const std::string& folder) {
  const std::vector<std::string> paths = {folder + "/huge.bmp", folder + "/zero-width.pfm"};
  writeBytes(paths[0], hugeHeaderBmp());
  writeBytes(paths[1], zeroWidthPfm());
  return paths;
}

bool writeBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  // Flushing before the test brings out write errors that buffering would otherwise hide until the
  // destructor.
  return static_cast<bool>(out.flush());
}

}  // namespace photoline::testkit
