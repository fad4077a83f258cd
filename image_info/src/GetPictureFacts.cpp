// The full record of an image file, by the route its extension picks.
#include "PictureFacts/PictureFacts.h"

#include "JfifProbe/JfifProbe.h"
#include "image_info.h"
#include "rawsheet_probe/rawsheet_probe.h"

namespace {

constexpr int kStatusUnreadable = 5;
constexpr std::int32_t kColorTypeRgb = 2;  // the same number in FreeImage's and PNG's colour types

}  // namespace

ImageInfo GetPictureFacts(wchar_t* path) {
  using namespace photoline::image_info;
  const int format = formatFromExtension(path);
  ImageInfo info = initialImageInfo();
  const auto narrow = narrowImagePath(path);
  const char* file = narrow ? narrow->c_str() : nullptr;

  if (format == kFormatUnknown) {
    // Camera raw: no colour-space guess on this route.
    readRawInfo(file, info);
    return info;
  }
  if (format == kFormatPng) {
    readPngInfo(file, info);
  } else if (format == kFormatDng) {
    const photoline::rawsheet_probe::DNGInfo dng = photoline::rawsheet_probe::GetDNGInfo(path);
    info.width = dng.width;
    info.height = dng.height;
    // The probe gives no size for a file it cannot read.
    info.status = dng.width > 0 && dng.height > 0 ? 0 : kStatusUnreadable;
  } else {
    if (!readImageLibraryInfo(format, file, info)) return info;  // no guess for an unreadable file
    if (format == kFormatJpeg) {
      const photoline::jfif_probe::JfifProbeInfo probe = photoline::jfif_probe::LoadJfifProbe(path);
      info.jpegProbeValue = probe.codingProcess;
      setName(info.profile.name, probe.profileDescription.get());
    }
    info.status = 0;
  }

  // exiftool is not asked about a file that cannot hold what it looks for:
  // its output would be empty, and so would the guess.
  if (nameIsEmpty(info.profile.name) && info.colorType == kColorTypeRgb)
    setName(info.profile.name, holdsNoColorTags(format, file) ? std::wstring() : guessColorSpace(path));
  return info;
}
