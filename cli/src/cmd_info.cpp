// photoline info: size, sample layout and colour-profile name of an image file;
// photoline profile: the colour-profile name alone.
#ifdef PHOTOLINE_HAS_PictureFacts
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "PictureFacts/PictureFacts.h"
#include "cli.h"
#include "commands.h"
#include "common/paths.h"

namespace photoline::cli {
namespace {

// A profile name (zero-terminated UTF-16) as UTF-8; a lone surrogate becomes U+FFFD.
std::string utf8Name(const char16_t* name, std::size_t capacity) {
  std::string out;
  for (std::size_t i = 0; i < capacity && name[i] != 0; ++i) {
    std::uint32_t c = name[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < capacity && name[i + 1] >= 0xDC00 && name[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (name[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

Json profileJson(const ProfileInfo& profile) {
  return Json::object()
      .set("status", profile.status)
      .set("name", utf8Name(profile.name, sizeof profile.name / sizeof profile.name[0]));
}

// The library reports files it cannot decode through its status; a file that
// cannot be opened at all is an input error of the command.
void requireReadable(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) throw InputError("cannot open " + path + ": " + std::strerror(errno));
  std::fclose(f);
}

Json infoJson(const std::string& path) {
  std::wstring wide = widenPath(path);
  const ImageInfo info = GetPictureFacts(wide.data());
  return Json::object()
      .set("width", info.width)
      .set("height", info.height)
      .set("channels", info.channels)
      .set("interlace", info.interlace)
      .set("jpegProbeValue", info.jpegProbeValue)
      .set("bitDepth", info.bitDepth)
      .set("bitsPerPixel", info.bitsPerPixel)
      .set("reserved1", info.reserved1)
      .set("colorType", info.colorType)
      .set("profile", profileJson(info.profile))
      .set("reserved2", info.reserved2)
      .set("transparent", info.transparent)
      .set("status", info.status);
}

int runInfo(const Args& args) {
  requireReadable(args.positional[0]);
  emit(infoJson(args.positional[0]));
  return kExitOk;
}

int runProfile(const Args& args) {
  requireReadable(args.positional[0]);
  std::wstring wide = widenPath(args.positional[0]);
  emit(profileJson(ProfileName(wide.data())));
  return kExitOk;
}

Json infoOnPhoto(Photo& photo, const BatchOptions&) { return infoJson(photo.path()); }

}  // namespace

Command infoCommand() {
  return {"info", "FILE", "size, sample layout, transparency and colour-profile name of an image file", {}, 1, 1,
          runInfo};
}

Command profileCommand() {
  return {"profile", "FILE", "colour-profile name of an image file", {}, 1, 1, runProfile};
}

BatchCheck infoCheck() { return {"info", infoOnPhoto}; }

}  // namespace photoline::cli
#endif
