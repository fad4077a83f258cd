// cornertally's whole run on the input as its mask.
#include <string>

#include "cornertally.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  photoline::fuzz::quietEnvironment();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  photoline::fuzz::FuzzFile file(data, size);
  if (!file.ok) return 0;
  std::string program = "cornertally", output = photoline::fuzz::scratchFolder() + "/result.json";
  char* argv[] = {program.data(), file.path.data(), output.data(), nullptr};
  photoline::cornertally::runCornertally(3, argv);
  return 0;
}
