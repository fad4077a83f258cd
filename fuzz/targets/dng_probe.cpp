// The DNG size probe: the TIFF structure of a DNG file.
#include "fuzz.h"
#include "rawsheet_probe/rawsheet_probe.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return photoline::fuzz::withFile(data, size, [](photoline::fuzz::FuzzFile& file) {
    photoline::rawsheet_probe::GetDNGInfo(file.widePath.data());
  });
}
