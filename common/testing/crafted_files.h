#pragma once
// Small crafted files whose header fields crash or flood the image library's
// decoders.
#include <cstdint>
#include <string>
#include <vector>

namespace photoline::testkit {

// The low `bytes` bytes of value appended most significant first.
void putBigEndian(std::vector<unsigned char>& out, std::uint32_t value, int bytes);

// A Photoshop RGB header with these size fields, empty sections and raw
// samples that are not there. A negative height makes the library's loader
// write through a wild pointer; a negative width (read as four thousand
// million) makes it copy a negative number of bytes.
std::vector<unsigned char> psdHeader(std::int32_t width, std::int32_t height);

// A GIF of an 80 x 60 screen with 256 colours whose one frame claims width x
// height pixels, with three codes of picture data. `transparent` adds a
// graphic control block with a transparent colour.
std::vector<unsigned char> gifClaiming(int width, int height, bool transparent);

}  // namespace photoline::testkit
