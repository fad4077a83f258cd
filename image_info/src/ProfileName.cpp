// The colour profile name of an image file alone.
#include "PictureFacts/PictureFacts.h"

#include "image_info.h"

ProfileInfo ProfileName(wchar_t* path) {
  using namespace photoline::image_info;
  const int format = formatFromExtension(path);
  ProfileInfo profile = initialProfileInfo();
  const auto narrow = narrowImagePath(path);
  const char* file = narrow ? narrow->c_str() : nullptr;
  if (format == kFormatUnknown) {
    readRawProfile(file, profile);
  } else if (format == kFormatPng) {
    readPngProfile(file, profile);
  } else {
    // DNG included: the image library cannot read it, so it reports 5.
    readImageLibraryProfile(format, file, profile);
  }
  return profile;
}
