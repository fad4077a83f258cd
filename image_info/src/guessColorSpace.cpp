// Guess the colour space of an RGB image without a profile name from the
// colour-space tags exiftool finds in it.
#include <cstdio>
#include <iterator>
#include <sstream>

#include "image_info.h"

namespace photoline::image_info {
namespace {

constexpr const char* kAdobeRgb = "Adobe RGB (1998)";
constexpr const char* kSrgb = "sRGB IEC61966-2.1";
// The guess comes back as at most this many wide characters.
constexpr std::size_t kGuessMaxChars = 254;

// exiftool: every copy of a tag (-a), short tag names (-S), with the family-0
// group (-G0), only the colour-space tags and the ICC profile.
constexpr const char* kExiftoolOptions[] = {"-a",    "-S",     "-G0", "-ColorSpace", "-InteropIndex", "-WhitePoint",
                                            "-PrimaryChromaticities", "-Gamma", "-ICC_Profile:all"};

}  // namespace

std::vector<std::string> exiftoolArguments(const std::string& path) {
  std::vector<std::string> argv{"exiftool"};
  argv.insert(argv.end(), std::begin(kExiftoolOptions), std::end(kExiftoolOptions));
  // A relative path starting with '-' would be read as an option: name the
  // same file through the current folder instead.
  argv.push_back(!path.empty() && path[0] == '-' ? std::string("./") + path : path);
  return argv;
}

std::string guessFromExiftoolOutput(const std::string& captured) {
  bool colorSpace = false, interopIndex = false, whitePoint = false, primaries = false, gamma = false;
  std::istringstream lines(captured);
  std::string line;
  while (std::getline(lines, line)) {
    std::printf("LINE-> ");
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::printf("  length: %zu\n", line.size());
    for (char& c : line)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    // Plain substring tests on tag names: "MediaWhitePoint" counts as a white point.
    colorSpace = colorSpace || line.find("colorspace") != std::string::npos;
    interopIndex = interopIndex || line.find("interopindex") != std::string::npos;
    whitePoint = whitePoint || line.find("whitepoint") != std::string::npos;
    primaries = primaries || line.find("primarychromaticities") != std::string::npos;
    gamma = gamma || line.find("gamma") != std::string::npos;
  }
  if (!colorSpace || !interopIndex) return {};
  return whitePoint && primaries && gamma ? kAdobeRgb : kSrgb;
}

std::wstring guessColorSpace(const wchar_t* path) {
  const auto narrow = narrowImagePath(path);
  if (!narrow) return {};
  const std::string guess = guessFromExiftoolOutput(colorSpaceTags(*narrow));
  // The guess is plain ASCII.
  std::wstring wide(guess.begin(), guess.end());
  if (wide.size() > kGuessMaxChars) wide.resize(kGuessMaxChars);
  return wide;
}

}  // namespace photoline::image_info
