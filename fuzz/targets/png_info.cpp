// The PNG info reader of the image facts: header fields and the iCCP profile.
#include "fuzz_input.h"
#include "picture_facts.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return photoline::fuzz::withFile(data, size, [](photoline::fuzz::FuzzFile& file) {
    ImageInfo info = photoline::picture_facts::initialImageInfo();
    photoline::picture_facts::readPngInfo(file.path.c_str(), info);
    ProfileInfo profile = photoline::picture_facts::initialProfileInfo();
    photoline::picture_facts::readPngProfile(file.path.c_str(), profile);
  });
}
