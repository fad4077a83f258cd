// The photoline command's photo decode, in colour and unchanged, as its
// commands call it; a refusal reaches the command as an error it reports.
#include <exception>

#include <opencv2/imgcodecs.hpp>

#include "cli.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  photoline::fuzz::quietEnvironment();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  photoline::fuzz::FuzzFile file(data, size);
  if (!file.ok) return 0;
  try {
    photoline::cli::readImage(file.path, file.secondRole ? cv::IMREAD_UNCHANGED : cv::IMREAD_COLOR);
  } catch (const std::exception&) {
    // The command reports it as {"error": ...}.
  }
  return 0;
}
