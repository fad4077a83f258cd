#include "fixtures.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>

#include <gtest/gtest.h>

#include "common/paths.h"
#include "crafted_files.h"
#include "image_info.h"

namespace photoline::image_info::fixtures {

namespace fs = std::filesystem;
using testkit::encode;
using testkit::iccProfile;
using testkit::putBigEndian;
using testkit::readFile;

// The export gets a pointer into this local string, so the string has to live until the call
// returns.
ImageInfo facts(const std::string& path) {
  std::wstring wide = photoline::widenPath(path);
  return GetPictureFacts(wide.data());
}

ProfileInfo profileOf(const std::string& path) {
  std::wstring wide = photoline::widenPath(path);
  return ProfileName(wide.data());
}

int formatFromExtensionOf(const std::string& path) {
  const std::wstring wide = photoline::widenPath(path);
  return formatFromExtension(wide.c_str());
}

std::u16string nameOf(const ProfileInfo& profile) { return std::u16string(profile.name); }

// Each wchar_t becomes one char16_t, which holds only while the description has no character above
// 0xFFFF.
std::u16string builtInSrgbName() {
  const Bytes icc = iccProfile();
  const std::wstring text = profileDescription(icc.data(), icc.size());
  return std::u16string(text.begin(), text.end());
}

// The status is not checked here either, so a caller that cares about it must compare it itself.
void expectInitialExceptSize(const ImageInfo& info) {
  EXPECT_EQ(info.channels, -1);
  EXPECT_EQ(info.interlace, -1);
  EXPECT_EQ(info.jpegProbeValue, -1);
  EXPECT_EQ(info.bitDepth, -1);
  EXPECT_EQ(info.bitsPerPixel, -1);
  EXPECT_EQ(info.reserved1, -1);
  EXPECT_EQ(info.colorType, -1);
  EXPECT_EQ(info.reserved2, -1);
  EXPECT_FALSE(info.transparent);
  for (unsigned char b : info.reserved3) EXPECT_EQ(b, 0);
}

void expectUnreadable(const ImageInfo& info, int size) {
  EXPECT_EQ(info.status, 5);
  EXPECT_EQ(info.width, size);
  EXPECT_EQ(info.height, size);
  expectInitialExceptSize(info);
}

ImageInfo factsOfBytes(const testkit::ScratchDir& dir, const std::string& name, const Bytes& bytes) {
  testkit::writeBytes(dir.file(name), bytes);
  return facts(dir.file(name));
}

// The script finds its own directory from $0 and ends each argument with a zero byte, so spaces
// and line feeds inside arguments survive. The redirection replaces the record on every run and
// creates it even when there are no arguments. Without an answer file it prints nothing, and it
// exits with 3 in either case.
FakeExiftool::FakeExiftool() {
  writeBytes(dir_.file("exiftool"),
            "#!/bin/sh\n"
            "d=$(dirname \"$0\")\n"
            "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"$d/args\"\n"
            "cat \"$d/answer\" 2>/dev/null\n"
            "exit 3\n");
  fs::permissions(dir_.file("exiftool"), fs::perms::owner_all);
  // Set last, once the script exists and is executable. As path_ is declared after dir_, it is
  // destroyed first, before the directory the search path names.
  path_.emplace("PATH", testkit::pathWithFirst(dir_.path()));
}

void FakeExiftool::answer(const std::string& text) { writeBytes(dir_.file("answer"), text); }

bool FakeExiftool::ran() const { return fs::exists(dir_.file("args")); }

std::vector<std::string> FakeExiftool::args() const {
  std::vector<std::string> out;
  const std::string all = readFile(dir_.file("args"));
  std::size_t start = 0;
  // Each zero byte closes one argument, so an empty argument is kept and bytes after the last zero
  // are dropped: "a\0b c\0" gives "a" and "b c".
  for (std::size_t end; (end = all.find('\0', start)) != std::string::npos; start = end + 1)
    out.push_back(all.substr(start, end - start));
  return out;
}

const char* const kSrgbAnswer = "[EXIF] ColorSpace: sRGB\n[EXIF] InteropIndex: R98 - DCF basic file (sRGB)\n";
const char* const kAdobeAnswer =
    "[EXIF] ColorSpace: Uncalibrated\n[EXIF] InteropIndex: R03 - DCF option file (Adobe RGB)\n"
    "[EXIF] WhitePoint: 0.3127 0.329\n[EXIF] PrimaryChromaticities: 0.64 0.33 0.21 0.71 0.15 0.06\n"
    "[EXIF] Gamma: 2.2\n";

Bytes bmpV5(const cv::Mat& image) {
  Bytes v3 = encode(".bmp", image);
  // The 84 bytes by which the V5 header outgrows the 40-byte one go in as zeros between the old
  // header and the pixels. A 12 x 8 picture grows from 14 + 40 + 288 = 342 bytes to 426. This
  // relies on a picture without a palette.
  const std::size_t extra = 124 - 40;
  Bytes out(v3.begin(), v3.begin() + 14 + 40);
  out.insert(out.end(), extra, 0);
  out.insert(out.end(), v3.begin() + 14 + 40, v3.end());
  auto put32 = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<unsigned char>(v >> (8 * i));
  };
  // File size, pixel offset and header size must follow the insertion, or a reader would look for
  // pixels inside the longer header.
  put32(2, static_cast<std::uint32_t>(out.size()));
  put32(10, 14 + 124);
  put32(14, 124);
  return out;
}

Bytes noise(std::size_t count) {
  Bytes out(count);
  std::uint32_t state = 12345;
  for (auto& b : out) {
    state = state * 1103515245u + 12345u;
    // The low bits of such a generator repeat after short periods, so the byte comes from bits 16
    // to 23. The first one is 220.
    b = static_cast<unsigned char>(state >> 16);
  }
  return out;
}

namespace {

// A packed row: a short literal run, then repeated bytes.

Bytes packedRow(int width, int y, int c) {
  const int literal = std::min(width, y % 7 + 1);
  Bytes row = {static_cast<unsigned char>(literal - 1)};
  for (int i = 0; i < literal; ++i) row.push_back(static_cast<unsigned char>(y * 13 + c * 50 + i));
  for (int left = width - literal; left > 0;) {
    // One run covers at most 128 bytes. Width 300 at y 0 has 1 literal byte, then runs of 128, 128
    // and 43, so the row packs into 2 + 3 * 2 = 8 bytes. A leftover run of 1 gets count byte 0,
    // which reads as one literal byte and gives the same pixel.
    const int run = std::min(left, 128);
    row.push_back(static_cast<unsigned char>(1 - run));  // repeat the next byte `run` times
    row.push_back(static_cast<unsigned char>(y * 7 + c));
    left -= run;
  }
  return row;
}

}  // namespace

Bytes psdFile(int width, int height, int channels, bool packed, bool large) {
  Bytes out = {'8', 'B', 'P', 'S'};
  putBigEndian(out, large ? 2 : 1, 2);  // version
  out.insert(out.end(), 6, 0);
  putBigEndian(out, static_cast<std::uint32_t>(channels), 2);
  putBigEndian(out, static_cast<std::uint32_t>(height), 4);
  putBigEndian(out, static_cast<std::uint32_t>(width), 4);
  putBigEndian(out, 8, 2);                      // bits per sample
  putBigEndian(out, channels == 1 ? 1 : 3, 2);  // grey or RGB
  // Two lengths of 4 bytes, then the layer section's length of 4 or 8 bytes.
  out.insert(out.end(), large ? 16 : 12, 0);  // three empty sections
  putBigEndian(out, packed ? 1 : 0, 2);
  if (!packed) {
    for (int c = 0; c < channels; ++c)
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) out.push_back(static_cast<unsigned char>(x * 9 + y * 5 + c * 70));
    return out;
  }
  // The table of counts for all rows of all channels stands before the first packed row, so every
  // row is packed before anything is written.
  std::vector<Bytes> rows;
  for (int c = 0; c < channels; ++c)
    for (int y = 0; y < height; ++y) rows.push_back(packedRow(width, y, c));
  for (const auto& row : rows) putBigEndian(out, static_cast<std::uint32_t>(row.size()), large ? 4 : 2);
  for (const auto& row : rows) out.insert(out.end(), row.begin(), row.end());
  return out;
}

std::string xbmText(int width, int height) {
  std::string text = "#define mark_width " + std::to_string(width) + "\n#define mark_height " +
                     std::to_string(height) + "\nstatic char mark_bits[] = {\n";
  // Each row fills whole bytes: a width of 9 takes 2 bytes per row.
  const int count = (width + 7) / 8 * height;
  for (int i = 0; i < count; ++i) {
    char value[8];
    std::snprintf(value, sizeof value, " 0x%02x,", (i * 37) & 0xFF);
    text += value;
    if (i % 12 == 11) text += "\n";
  }
  // Overwrites the last comma, or the line feed when the count is a multiple of 12; the comma that
  // then remains is valid in a C initialiser.
  text.back() = ' ';
  return text + "};\n";
}

Bytes pictFile(int width, int height) {
  Bytes out(512, 0);  // the preamble the format keeps for applications
  auto u16 = [&](std::uint32_t v) { putBigEndian(out, v, 2); };
  auto u32 = [&](std::uint32_t v) { putBigEndian(out, v, 4); };
  auto rect = [&] {
    u16(0);
    u16(0);
    u16(static_cast<std::uint32_t>(height));
    u16(static_cast<std::uint32_t>(width));
  };
  u16(0);  // picture size, unused in version 2
  rect();
  u16(0x0011);  // version opcode
  u16(0x02FF);
  u16(0x0C00);  // header: extended version 2, no resolution, the source rectangle
  u16(0xFFFE);
  u16(0);
  u32(0);
  u32(0);
  rect();
  u32(0);
  u16(0x0001);  // clip region: the picture's rectangle
  u16(10);
  rect();
  u16(0x009A);  // DirectBitsRect
  u32(0xFF);
  u16(0x8000 | static_cast<std::uint32_t>(4 * width));  // row bytes, a pixel map
  rect();
  u16(0);       // pixel map version
  u16(4);       // packing: each plane in PackBits runs
  u32(0);
  u32(0);       // resolution
  u32(0);
  u16(16);      // RGB direct
  u16(32);      // bits per pixel
  u16(3);       // planes
  u16(8);       // bits per plane
  u32(0);
  u32(0);
  u32(0);
  rect();       // source and destination
  rect();
  u16(0x0040);  // transfer mode
  const std::size_t dataStart = out.size();
  for (int y = 0; y < height; ++y) {
    // The row's byte count: three planes of 2 bytes each. With width 4, row 1 is 6, 253, 20, 253,
    // 100, 253, 180.
    out.push_back(6);
    for (int plane = 0; plane < 3; ++plane) {
      out.push_back(static_cast<unsigned char>(1 - width));  // repeat the next byte `width` times
      out.push_back(static_cast<unsigned char>(y * 20 + plane * 80));
    }
  }
  // A row takes 7 bytes, so an odd height needs the padding byte.
  if ((out.size() - dataStart) % 2 != 0) out.push_back(0);  // opcodes start on even bytes
  u16(0x00FF);  // end of picture
  return out;
}

Bytes koalaFile() {
  Bytes out = {0x00, 0x60};
  const Bytes picture = noise(10001);
  out.insert(out.end(), picture.begin(), picture.end());
  return out;
}

// The luma takes 768 * 512 bytes and the two chroma planes, halved both ways, half as much again:
// 589824 bytes from 0x30000, ending at 0xC0000.
constexpr std::size_t kPcdBaseImageEnd = 0x30000 + 768 * 512 * 3 / 2;
Bytes pcdFile() {
  Bytes out(kPcdBaseImageEnd, 0x80);
  const char mark[] = "PCD_IPI";
  std::copy(mark, mark + 7, out.begin() + 0x800);
  return out;
}

// The count must not exceed the size of bytes, as nothing here clamps it.
Bytes firstBytes(const Bytes& bytes, std::size_t count) {
  return Bytes(bytes.begin(), bytes.begin() + static_cast<long>(count));
}

}  // namespace photoline::image_info::fixtures
