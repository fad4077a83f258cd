/*
 * Makes image files and the metadata blocks that go inside them, as byte vectors. encode and
 * gradient supply ordinary pictures, iccProfile and exifWithColorSpace supply metadata, and
 * iccChunk wraps part of a profile for withApp2. The with functions copy their input and splice
 * the new segment or chunk in near the front, leaving the other bytes as they were.
 */
#include "format_writers.h"

#include <algorithm>
#include <fstream>

#include <gtest/gtest.h>
#include <lcms2.h>
#include <zlib.h>
#include <opencv2/imgcodecs.hpp>

#include "test_support.h"

namespace photoline::testkit {

bool writeBytes(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out.flush());
}

Bytes bytesOf(const std::string& path) {
  const std::string s = readFile(path);
  return Bytes(s.begin(), s.end());
}

Bytes encode(const std::string& ext, const cv::Mat& image, const std::vector<int>& params) {
  std::vector<unsigned char> out;
  EXPECT_TRUE(cv::imencode(ext, image, out, params));
  return out;
}

cv::Mat gradient(int width, int height, int type) {
  cv::Mat m(height, width, type);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < m.channels(); ++c) {
        // At x 10, y 20, channel 1 this is 70 + 60 + 50 = 180, stored as 180, as 46260 or as about
        // 0.706. The factor 257 takes 255 exactly to 65535.
        const int v = (x * 7 + y * 3 + c * 50) % 256;
        if (m.depth() == CV_8U) m.ptr<unsigned char>(y)[x * m.channels() + c] = static_cast<unsigned char>(v);
        if (m.depth() == CV_16U) m.ptr<unsigned short>(y)[x * m.channels() + c] = static_cast<unsigned short>(v * 257);
        if (m.depth() == CV_32F) m.ptr<float>(y)[x * m.channels() + c] = static_cast<float>(v) / 255.0f;
      }
  return m;
}

Bytes iccProfile(const wchar_t* description) {
  cmsHPROFILE profile = cmsCreate_sRGBProfile();
  if (description != nullptr) {
    cmsMLU* mlu = cmsMLUalloc(nullptr, 1);
    cmsMLUsetWide(mlu, "en", "US", description);
    cmsWriteTag(profile, cmsSigProfileDescriptionTag, mlu);
    cmsMLUfree(mlu);
  }
  cmsUInt32Number size = 0;
  // With no buffer this call reports just the size needed; the second one fills the bytes.
  cmsSaveProfileToMem(profile, nullptr, &size);
  Bytes bytes(size);
  cmsSaveProfileToMem(profile, bytes.data(), &size);
  cmsCloseProfile(profile);
  return bytes;
}

Bytes withApp2(const Bytes& jpeg, const std::vector<Bytes>& payloads) {
  // The input must hold at least the two SOI bytes, since the copy does not check its length.
  Bytes out(jpeg.begin(), jpeg.begin() + 2);
  for (const auto& p : payloads) {
    // A JPEG segment length counts its own two bytes but not the marker. It has to fit 16 bits, so
    // a payload can be at most 65533 bytes.
    const std::size_t length = p.size() + 2;
    out.insert(out.end(), {0xFF, 0xE2, static_cast<unsigned char>(length >> 8), static_cast<unsigned char>(length)});
    out.insert(out.end(), p.begin(), p.end());
  }
  out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
  return out;
}

Bytes withSegment(const Bytes& jpeg, int marker, const Bytes& payload, bool afterFirst) {
  std::size_t at = 2;
  // Bytes 4 and 5 hold the first segment's length. For 00 10 the position is 4 + 16 = 20, just
  // past SOI, the marker and that segment.
  if (afterFirst && jpeg.size() >= 6) at = 4 + (std::size_t{jpeg[4]} << 8 | jpeg[5]);
  const std::size_t length = payload.size() + 2;
  Bytes segment = {0xFF, static_cast<unsigned char>(marker), static_cast<unsigned char>(length >> 8),
                   static_cast<unsigned char>(length)};
  segment.insert(segment.end(), payload.begin(), payload.end());
  Bytes out = jpeg;
  // The position is capped at the end, so a first segment claiming more bytes than the file has
  // makes this an append.
  out.insert(out.begin() + static_cast<long>(std::min(at, out.size())), segment.begin(), segment.end());
  return out;
}

Bytes withPngChunk(const Bytes& png, const std::string& type, const Bytes& data) {
  constexpr std::size_t kAfterHeader = 8 + 12 + 13;  // signature, then IHDR with its 13 bytes
  Bytes chunk = {static_cast<unsigned char>(data.size() >> 24), static_cast<unsigned char>(data.size() >> 16),
                 static_cast<unsigned char>(data.size() >> 8), static_cast<unsigned char>(data.size())};
  chunk.insert(chunk.end(), type.begin(), type.end());
  chunk.insert(chunk.end(), data.begin(), data.end());
  // Skipping four bytes leaves the length field out of the CRC, which covers the type and the
  // data.
  const uLong crc = crc32(crc32(0L, Z_NULL, 0), chunk.data() + 4, static_cast<uInt>(chunk.size() - 4));
  chunk.insert(chunk.end(), {static_cast<unsigned char>(crc >> 24), static_cast<unsigned char>(crc >> 16),
                             static_cast<unsigned char>(crc >> 8), static_cast<unsigned char>(crc)});
  Bytes out = png;
  out.insert(out.begin() + static_cast<long>(std::min(kAfterHeader, out.size())), chunk.begin(), chunk.end());
  return out;
}

Bytes exifWithColorSpace() {
  return {'E', 'x', 'i', 'f', 0, 0,
          'I', 'I', 42, 0, 8, 0, 0, 0,                    // TIFF header, IFD0 at 8
          1, 0, 0x69, 0x87, 4, 0, 1, 0, 0, 0, 26, 0, 0, 0,  // one entry: the Exif directory at 26
          0, 0, 0, 0,                                     // no next directory
          1, 0, 0x01, 0xA0, 3, 0, 1, 0, 0, 0, 1, 0, 0, 0,  // one entry: ColorSpace, SHORT, 1
          0, 0, 0, 0};
}

// The caller must keep from <= to <= icc.size(). The prefix takes 14 bytes, so a chunk that is to
// fit one APP2 segment holds at most 65519 profile bytes.
Bytes iccChunk(const Bytes& icc, std::size_t from, std::size_t to, int sequence, int count) {
  Bytes p = {'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', 0, static_cast<unsigned char>(sequence),
             static_cast<unsigned char>(count)};
  p.insert(p.end(), icc.begin() + static_cast<long>(from), icc.begin() + static_cast<long>(to));
  return p;
}

}  // namespace photoline::testkit
