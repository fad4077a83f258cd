// The JPEG header probe: markers, frame header and the APP2 ICC segments.
#include "JfifProbe/JfifProbe.h"
#include "fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return photoline::fuzz::withFile(data, size, [](photoline::fuzz::FuzzFile& file) {
    photoline::jfif_probe::LoadJfifProbe(file.widePath.data());
  });
}
