// The photo decode of the check pipeline and the photoline commands, in
// colour and unchanged; a refusal reaches the command as an error it reports.
#include <exception>

#include <opencv2/imgcodecs.hpp>

#include "PhotoInspect/PhotoInspect.h"
#include "fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return photoline::fuzz::withFile(data, size, [](photoline::fuzz::FuzzFile& file) {
    try {
      photoline::inspect::readImage(file.path, file.secondRole ? cv::IMREAD_UNCHANGED : cv::IMREAD_COLOR);
    } catch (const std::exception&) {
      // The command reports it as {"error": ...}.
    }
  });
}
