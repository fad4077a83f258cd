// photoline background-rate: the share of a finished photo's border frame that
// has the background colour (given, or the most frequent frame colour).
#include <array>
#include <optional>
#include <string>

#include "cli.h"
#include "commands.h"

namespace photoline::cli {
namespace {

// "R,G,B": three whole numbers from 0 to 255.
std::array<int, 3> parseColor(const std::string& text) {
  int parts[3] = {0, 0, 0};
  std::size_t start = 0;
  for (int k = 0; k < 3; ++k) {
    // The last part runs to the end of the text, so a fourth number is not dropped unseen:
    // "1,2,3,4" leaves "3,4", which is refused for its comma.
    const std::size_t end = k < 2 ? text.find(',', start) : text.size();
    // "10,20" has no comma after position 3. Without the npos test the rest would pass as the
    // second part, and start would wrap round to 0.
    const auto n = end == std::string::npos ? std::nullopt : parseWholeNumber(text.substr(start, end - start));
    if (!n || *n < 0 || *n > 255)
      throw UsageError("--color must be R,G,B with each a whole number from 0 to 255, not '" + text + "'");
    parts[k] = static_cast<int>(*n);
    start = end + 1;
  }
  // The numbers stay in the order typed; nothing is swapped here to OpenCV's blue-first order.
  return {parts[0], parts[1], parts[2]};
}

// Expects at least one positional argument, as positional[0] is read without a test. The options
// are parsed before the photo is decoded, so a wrong one is reported without reading the file.
int runBackgroundRate(const Args& args) {
  std::optional<std::array<int, 3>> color;
  if (const auto text = args.value("color")) color = parseColor(*text);
  const int tolerance = args.intValue("tolerance", 0, 0, 5);
  Photo photo(args.positional[0]);
  // Not wrapped in onPhoto: an OpenCV error goes on to the caller as it is, and lastReadLayout()
  // then has the layout that unchanged() stored on this thread.
  emit(inspect::backgroundRateJson(photo.unchanged(), photo.path(), color, tolerance));
  return kExitOk;
}

}  // namespace

Command backgroundRateCommand() {
  return {"background-rate",
          "PHOTO [--color R,G,B] [--tolerance D]",
          "share of a finished photo's border frame in the background colour",
          {{"color", true, 0, "R,G,B", "measure against this colour (each 0..255); default: the most frequent colour "
                                       "of the frame"},
           {"tolerance", true, 0, "D", "largest difference per channel still counted as the colour, 0..5, default 0"}},
          1,
          1,
          runBackgroundRate,
          {{"result", "integer", "always 0"},
           {"setParams", "boolean", "true when the colour and tolerance were taken"},
           {"rate", "number", "share of the frame (the outer fifth on each side) in the colour, 0.0..1.0"},
           {"R", "integer", "colour used, compared with the photo's first byte (blue in OpenCV's order), 0..255"},
           {"G", "integer", "colour used, second byte, 0..255"},
           {"B", "integer", "colour used, third byte (red), 0..255"},
           {"isTrans", "boolean", "true when more than 5 % of the pixels are fully transparent"}},
          "The photo is read as stored: 8-bit grey, colour or colour with alpha (transparent pixels count as white).",
          "  $ photoline background-rate shoe.png --color 255,255,255 --tolerance 2\n  {\"result\": 0, "
          "\"setParams\": true, \"rate\": 0.9731, \"R\": 255, \"G\": 255, \"B\": 255, \"isTrans\": false}"};
}

// Holds the function, not a finished Command, so the tables above are built only when it is
// called.
const CommandRegistration kBackgroundRateCommand{80, backgroundRateCommand};

}  // namespace photoline::cli
