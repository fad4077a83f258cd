// cornertally's whole run on the input as its mask.
#include <string>

#include "corner_count.h"
#include "fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return photoline::fuzz::withFile(data, size, [](photoline::fuzz::FuzzFile& file) {
    // Named strings keep the writable argument buffers alive through the call. As in a real argv,
    // a null follows the three counted entries.
    std::string program = "cornertally", output = photoline::fuzz::scratchFolder() + "/result.json";
    char* argv[] = {program.data(), file.path.data(), output.data(), nullptr};
    photoline::corner_count::runCornertally(3, argv);
  });
}
