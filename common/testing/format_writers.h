#pragma once
// Image files written in code for the readers' tests: encoded rasters, ICC
// profiles made by Little CMS and JPEG segments that carry them.
#include <cstddef>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "bad_images.h"

namespace photoline::testkit {

using Bytes = std::vector<unsigned char>;

// The file at path holds exactly these bytes (created or truncated); false
// when it cannot be written. bad_images.h has the form that takes a string.
bool writeBytes(const std::string& path, const Bytes& bytes);

// Whole contents of a file (empty when it cannot be read).
Bytes bytesOf(const std::string& path);

// image encoded as ext (".png", ".jpg", ...) by OpenCV; a failed encoding
// fails the running test.
Bytes encode(const std::string& ext, const cv::Mat& image, const std::vector<int>& params = {});

// A picture of the given size and type (8-bit, 16-bit or float samples, any
// channel count) whose samples step along x, y and the channel.
cv::Mat gradient(int width, int height, int type);

// An sRGB ICC profile made by Little CMS, with the given description (the
// library's own when null).
Bytes iccProfile(const wchar_t* description = nullptr);

// A JPEG with the given APP2 segments inserted right after its SOI marker.
Bytes withApp2(const Bytes& jpeg, const std::vector<Bytes>& payloads);

// A JPEG with a segment of `marker` inserted after its SOI marker, or after
// its first segment (the JFIF APP0 a writer puts first) when afterFirst.
Bytes withSegment(const Bytes& jpeg, int marker, const Bytes& payload, bool afterFirst = false);

// A PNG with a chunk of `type` (4 letters, its CRC computed) inserted right
// after its IHDR chunk.
Bytes withPngChunk(const Bytes& png, const std::string& type, const Bytes& data);

// An APP1 Exif payload whose Exif directory holds ColorSpace 1 (sRGB), in
// the little-endian TIFF form.
Bytes exifWithColorSpace();

// The APP2 payload carrying bytes [from, to) of an ICC profile as chunk
// `sequence` of `count`.
Bytes iccChunk(const Bytes& icc, std::size_t from, std::size_t to, int sequence, int count);

}  // namespace photoline::testkit
