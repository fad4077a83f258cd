// The PNG info reader of the image facts: header fields and the iCCP profile.
#include "fuzz_input.h"
#include "picture_facts.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  photoline::fuzz::quietEnvironment();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  photoline::fuzz::FuzzFile file(data, size);
  if (!file.ok) return 0;
  ImageInfo info = photoline::picture_facts::initialImageInfo();
  photoline::picture_facts::readPngInfo(file.path.c_str(), info);
  ProfileInfo profile = photoline::picture_facts::initialProfileInfo();
  photoline::picture_facts::readPngProfile(file.path.c_str(), profile);
  return 0;
}
