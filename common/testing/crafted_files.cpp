/*
 * Builds PSD and GIF files byte by byte, with size fields taken unchecked from the caller. Both
 * return the bytes and leave writing them to the caller.
 */
#include "crafted_files.h"

namespace photoline::testkit {

void putBigEndian(std::vector<unsigned char>& out, std::uint32_t value, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

std::vector<unsigned char> psdHeader(std::int32_t width, std::int32_t height) {
  std::vector<unsigned char> out = {'8', 'B', 'P', 'S', 0, 1, 0, 0, 0, 0, 0, 0, 0, 3};  // version 1, 3 channels
  // PSD stores height before width; a height of -1 becomes FF FF FF FF.
  putBigEndian(out, static_cast<std::uint32_t>(height), 4);
  putBigEndian(out, static_cast<std::uint32_t>(width), 4);
  putBigEndian(out, 8, 2);  // bits per sample
  putBigEndian(out, 3, 2);  // RGB
  // Three four-byte section lengths of zero and a two-byte compression field of zero make 14.
  out.insert(out.end(), 14, 0);  // three empty sections, raw samples
  return out;
}

std::vector<unsigned char> gifClaiming(int width, int height, bool transparent) {
  std::vector<unsigned char> out = {'G', 'I', 'F', '8', '9', 'a', 80, 0, 60, 0, 0x87, 0, 0};
  for (int i = 0; i < 256; ++i) out.insert(out.end(), {static_cast<unsigned char>(i), 0, 0});
  if (transparent) out.insert(out.end(), {0x21, 0xF9, 4, 1, 0, 0, 0, 0});
  out.insert(out.end(), {0x2C, 0, 0, 0, 0, static_cast<unsigned char>(width), static_cast<unsigned char>(width >> 8),
                         static_cast<unsigned char>(height), static_cast<unsigned char>(height >> 8), 0});
  // Codes of three bits: clear (4), pixel 0, end (5).
  out.insert(out.end(), {2, 2, 0x44, 0x01, 0, 0x3B});
  return out;
}

}  // namespace photoline::testkit
