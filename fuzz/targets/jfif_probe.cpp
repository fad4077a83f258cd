// The JPEG header probe: markers, frame header and the APP2 ICC segments.
#include "JfifProbe/JfifProbe.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  photoline::fuzz::quietEnvironment();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  photoline::fuzz::FuzzFile file(data, size);
  if (!file.ok) return 0;
  photoline::jfif::LoadJfifProbe(file.widePath.data());
  return 0;
}
