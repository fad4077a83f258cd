// The PNG info reader of the image facts: header fields and the iCCP profile.
#include "fuzz.h"
#include "image_info.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return photoline::fuzz::withFile(data, size, [](photoline::fuzz::FuzzFile& file) {
    ImageInfo info = photoline::image_info::initialImageInfo();
    photoline::image_info::readPngInfo(file.path.c_str(), info);
    ProfileInfo profile = photoline::image_info::initialProfileInfo();
    photoline::image_info::readPngProfile(file.path.c_str(), profile);
  });
}
