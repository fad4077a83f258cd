// The info key: size, sample layout and colour-profile name of the photo's file.
#ifdef PHOTOLINE_HAS_PictureFacts
#include "PictureFacts/PictureFacts.h"
#include "common/paths.h"
#include "common/reasons.h"
#include "inspect.h"

namespace photoline::inspect {
namespace {

constexpr int kStatusUndecodable = 5;

Json profileJson(const ProfileInfo& profile) {
  return Json::object()
      .set("status", profile.status)
      .set("name", utf16ToUtf8(profile.name, sizeof profile.name / sizeof profile.name[0]));
}

// A file the library cannot decode keeps its record (status 5) and says why.
Json withDecodeError(Json record, const std::string& path) {
  if (record["status"].asInt() != kStatusUndecodable) return record;
  return record.set("error", "cannot read " + path + ": " + unreadableReason(path));
}

Json infoOnPhoto(Photo& photo, const BatchOptions&) {
  const std::string& path = photo.path();
  std::wstring wide = widenPath(path);
  const ImageInfo info = GetPictureFacts(wide.data());
  return withDecodeError(Json::object()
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
      .set("status", info.status), path);
}

BatchCheck infoCheck() { return {"info", infoOnPhoto}; }

}  // namespace

const CheckRegistration kInfoCheck{100, infoCheck};

}  // namespace photoline::inspect
#endif
