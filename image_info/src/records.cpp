// Initial records, profile names and path narrowing shared by every route.
#include <cstring>

#include "common/paths.h"
#include "image_info.h"

namespace photoline::image_info {
namespace {

// Written to the number fields that a reading route may leave alone, so a maintainer can tell "not
// read" from a real 0.
constexpr std::int32_t kUnset = -1;
constexpr char16_t kReplacement = 0xFFFD;

}  // namespace

ImageInfo initialImageInfo() {
  ImageInfo info;
  std::memset(&info, 0, sizeof info);  // padding and reserved bytes too
  info.width = info.height = info.channels = info.interlace = info.jpegProbeValue = kUnset;
  info.bitDepth = info.bitsPerPixel = info.reserved1 = info.colorType = info.reserved2 = kUnset;
  info.profile.status = 0;
  info.transparent = false;
  info.status = 0;
  return info;
}

ProfileInfo initialProfileInfo() {
  ProfileInfo profile;
  std::memset(&profile, 0, sizeof profile);
  return profile;
}

// The field is zeroed first and at most 255 of its 256 units are written, so a terminator is left
// in place however the loop ends.
void setName(char16_t (&name)[kNameUnits], const std::wstring& text) {
  std::memset(name, 0, sizeof name);
  const std::size_t limit = kNameUnits - 1;
  std::size_t n = 0;
  for (wchar_t wc : text) {
    const auto c = static_cast<std::uint32_t>(wc);
    if (c == 0) break;
    // Where wchar_t holds whole code points, one above 0xFFFF becomes a surrogate pair: for
    // 0x1F600, v is 0xF600, giving 0xD83D and 0xDE00. With 254 units already stored the pair would
    // need 256, so the text ends there.
    if (c >= 0x10000 && c <= 0x10FFFF) {
      if (n + 2 > limit) break;
      const std::uint32_t v = c - 0x10000;
      name[n++] = static_cast<char16_t>(0xD800 + (v >> 10));
      name[n++] = static_cast<char16_t>(0xDC00 + (v & 0x3FF));
    } else {
      if (n + 1 > limit) break;
      // A lone surrogate or a value above 0x10FFFF is no character and is stored as kReplacement.
      const bool scalar = c < 0xD800 || (c > 0xDFFF && c < 0x10000);
      name[n++] = scalar ? static_cast<char16_t>(c) : kReplacement;
    }
  }
}

bool nameIsEmpty(const char16_t (&name)[kNameUnits]) { return name[0] == 0; }

std::optional<std::string> narrowImagePath(const wchar_t* path) {
  return narrowPath(path, kPathBufferBytes);
}

}  // namespace photoline::image_info
