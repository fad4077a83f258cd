// ProfileName on a file of any kind: the profile routes by extension.
#include "PictureFacts/PictureFacts.h"
#include "fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return photoline::fuzz::withFile(data, size, [](photoline::fuzz::FuzzFile& file) {
    ProfileName(file.widePath.data());
  });
}
