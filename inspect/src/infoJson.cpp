// The info key: size, sample layout and colour-profile name of the photo's file.
#include "PictureFacts/PictureFacts.h"
#include "common/paths.h"
#include "common/reasons.h"
#include "inspect.h"

namespace photoline::inspect {
namespace {

// Asks GetPictureFacts about the file by its path and lays the answer out as JSON. The pixels are
// never requested from Photo, so a file that does not decode still reaches withDecodeError with
// its fields filled.
constexpr int kStatusUndecodable = 5;

Json profileJson(const ProfileInfo& profile) {
  // The length is counted in elements, not bytes, which holds only while name is an array inside
  // ProfileInfo; for a pointer the division would give a wrong count.
  return Json{{"status", profile.status},
              {"name", utf16ToUtf8(profile.name, sizeof profile.name / sizeof profile.name[0])}};
}

// A file the library cannot decode keeps its record (status 5) and says why.
Json withDecodeError(Json record, const std::string& path) {
  // Reads the status back from the finished record, so infoOnPhoto must have set it before the
  // call; the reason is looked up for status 5 alone.
  if (record["status"] != kStatusUndecodable) return record;
  record["error"] = "cannot read " + path + ": " + unreadableReason(path);
  return record;
}

Json infoOnPhoto(Photo& photo, const BatchOptions&) {
  const std::string& path = photo.path();
  std::wstring wide = widenPath(path);
  const ImageInfo info = GetPictureFacts(wide.data());
  return withDecodeError(Json{{"width", info.width},
                              {"height", info.height},
                              {"channels", info.channels},
                              {"interlace", info.interlace},
                              {"jpegProbeValue", info.jpegProbeValue},
                              {"bitDepth", info.bitDepth},
                              {"bitsPerPixel", info.bitsPerPixel},
                              {"reserved1", info.reserved1},
                              {"colorType", info.colorType},
                              {"profile", profileJson(info.profile)},
                              {"reserved2", info.reserved2},
                              {"transparent", info.transparent},
                              {"status", info.status}}, path);
}

BatchCheck infoCheck() { return {"info", infoOnPhoto}; }

}  // namespace

const CheckRegistration kInfoCheck{100, infoCheck};

}  // namespace photoline::inspect
