#pragma once
// Image files whose headers are out of range, made in code: the inputs that
// make decoders throw, refuse or ask for more memory than a process gets.
#include <cstdint>
#include <string>
#include <vector>

namespace photoline::testkit {

// A 70-byte 24-bit BMP whose header claims width x height pixels (OpenCV
// refuses more than 2^30 pixels with an exception).
std::string hugeHeaderBmp(std::int32_t width = 100000, std::int32_t height = 100000);

// A colour PFM of width 0 (OpenCV throws on the size check).
std::string zeroWidthPfm();

// A PNG of width x height 16-bit RGBA whose pixel data is cut short: decoding
// asks for width x height x 8 bytes at once before it finds out.
std::string truncatedHugePng(std::uint32_t width = 30000, std::uint32_t height = 30000);

// The huge-header BMP and the zero-width PFM written into folder (named
// huge.bmp and zero-width.pfm); their paths.
std::vector<std::string> writeHeadersOutOfRange(const std::string& folder);

// Write bytes to path; false when the file cannot be written.
bool writeBytes(const std::string& path, const std::string& bytes);

}  // namespace photoline::testkit
