// photoline background-rate: the share of a finished photo's border frame that
// has the background colour (given, or the most frequent frame colour).
#ifdef PHOTOLINE_HAS_ReadyScan
#include <optional>
#include <string>

#include <opencv2/imgcodecs.hpp>

#include "ReadyScan/ReadyScan.h"
#include "cli.h"
#include "commands.h"
#include "common/paths.h"

namespace photoline::cli {
namespace {

struct Rgb {
  int r = 0, g = 0, b = 0;
};

// "R,G,B": three whole numbers from 0 to 255.
Rgb parseColor(const std::string& text) {
  // Walks the commas: in "10,20,30" the parts start at 0, 3 and 6. The last part runs to the end
  // of the text, so a fourth number is not dropped unseen: "1,2,3,4" hands "3,4" to
  // parseWholeNumber.
  int parts[3] = {0, 0, 0};
  std::size_t start = 0;
  for (int k = 0; k < 3; ++k) {
    const std::size_t end = k < 2 ? text.find(',', start) : text.size();
    // A missing comma has to be caught before substr, since `end` is then npos and no length can
    // be taken from it.
    const auto n = end == std::string::npos ? std::nullopt : parseWholeNumber(text.substr(start, end - start));
    if (!n || *n < 0 || *n > 255)
      throw UsageError("--color must be R,G,B with each a whole number from 0 to 255, not '" + text + "'");
    parts[k] = static_cast<int>(*n);
    start = end + 1;
  }
  return Rgb{parts[0], parts[1], parts[2]};
}

// One measurement with freshly set parameters. The library keeps them
// process-wide, so every photo sets its own before it is measured.
Json backgroundRateJson(const cv::Mat& image, const std::string& path, const std::optional<Rgb>& color,
                        int tolerance) {
  // White only fills the arguments when no colour was given; the first argument of setParams says
  // whether there was one.
  const Rgb c = color.value_or(Rgb{255, 255, 255});
  const bool accepted = setParams(color.has_value(), c.r, c.g, c.b, tolerance);
  // A named, writable copy: the library takes a pointer to the characters, which must live through
  // the call.
  std::wstring widePath = widenPath(path);
  float rate = 0.0f;
  const int result = detectBackgroundRate(image, widePath.data(), rate);
  int r = 0, g = 0, b = 0;
  bool transparent = false;
  // Asked after the measurement, because the colour belongs to the library's process-wide state.
  // The calls from setParams to here must not be mixed with those for another photo.
  getBackgroundColor(r, g, b, transparent);
  return Json::object()
      .set("result", result)
      .set("setParams", accepted)
      .set("rate", rate)
      .set("R", r)
      .set("G", g)
      .set("B", b)
      .set("isTrans", transparent);
}

// Not wrapped in onPhoto: an OpenCV error leaves this function as it is, and an unreadable photo
// as an InputError.
int runBackgroundRate(const Args& args) {
  std::optional<Rgb> color;
  if (const auto text = args.value("color")) color = parseColor(*text);
  const int tolerance = args.intValue("tolerance", 0, 0, 5);
  Photo photo(args.positional[0]);
  emit(backgroundRateJson(photo.unchanged(), photo.path(), color, tolerance));
  return kExitOk;
}

// In a batch the colour and tolerance come from the rule profile; without one they stay at no
// colour and 0, the same as the command without options. The `true` in backgroundRateCheck makes
// checkPhotos hold one process-wide lock around this call, and kUnchanged has it decode the stored
// form in a step of its own, outside that lock.
Json backgroundRateOnPhoto(Photo& photo, const BatchOptions& options) {
  std::optional<Rgb> color;
  if (options.backgroundColor) color = Rgb{(*options.backgroundColor)[0], (*options.backgroundColor)[1], (*options.backgroundColor)[2]};
  return backgroundRateJson(photo.unchanged(), photo.path(), color, options.backgroundTolerance);
}

}  // namespace

// The key list also feeds the CSV header of `photoline check`, so its names have to match those
// set in backgroundRateJson.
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

// The library's colour parameters are module-wide: never two photos at once.
BatchCheck backgroundRateCheck() { return {"backgroundRate", backgroundRateOnPhoto, true, PhotoForm::kUnchanged}; }

// Inside the #ifdef like the rest: a build without the library has neither the command nor the
// check.
const CommandRegistration kBackgroundRateCommand{80, backgroundRateCommand};
const CheckRegistration kBackgroundRateCheck{40, backgroundRateCheck};

}  // namespace photoline::cli
#endif  // PHOTOLINE_HAS_ReadyScan
