// The DNG size probe: the TIFF structure of a DNG file.
#include "fuzz_input.h"
#include "rawsheet_probe/rawsheet_probe.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  photoline::fuzz::quietEnvironment();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  photoline::fuzz::FuzzFile file(data, size);
  if (!file.ok) return 0;
  photoline::rawsheet::GetDNGInfo(file.widePath.data());
  return 0;
}
