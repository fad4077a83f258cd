// photoline background-rate: the share of a finished photo's border frame that
// has the background colour (given, or the most frequent frame colour).
#ifdef PHOTOLINE_HAS_ReadyScan
#include <optional>
#include <sstream>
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

// "R,G,B": three whole numbers (passed on as given: the library decides what
// it does with values outside 0..255).
Rgb parseColor(const std::string& text) {
  Rgb c;
  char comma1 = 0, comma2 = 0;
  std::istringstream in(text);
  if (!(in >> c.r >> comma1 >> c.g >> comma2 >> c.b) || comma1 != ',' || comma2 != ',' || in.peek() != EOF)
    throw UsageError("--color needs R,G,B, not '" + text + "'");
  return c;
}

// One measurement with freshly set parameters. The library keeps them
// process-wide, so every photo sets its own before it is measured.
Json backgroundRateJson(const cv::Mat& image, const std::string& path, const std::optional<Rgb>& color,
                        int tolerance) {
  const Rgb c = color.value_or(Rgb{255, 255, 255});
  const bool accepted = setParams(color.has_value(), c.r, c.g, c.b, tolerance);
  std::wstring widePath = widenPath(path);
  float rate = 0.0f;
  const int result = detectBackgroundRate(image, widePath.data(), rate);
  int r = 0, g = 0, b = 0;
  bool transparent = false;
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

int runBackgroundRate(const Args& args) {
  std::optional<Rgb> color;
  if (const auto text = args.value("color")) color = parseColor(*text);
  const int tolerance = args.intValue("tolerance", 0);
  Photo photo(args.positional[0]);
  emit(backgroundRateJson(photo.unchanged(), photo.path(), color, tolerance));
  return kExitOk;
}

Json backgroundRateOnPhoto(Photo& photo, const BatchOptions& options) {
  std::optional<Rgb> color;
  if (options.backgroundColor) color = Rgb{(*options.backgroundColor)[0], (*options.backgroundColor)[1], (*options.backgroundColor)[2]};
  return backgroundRateJson(photo.unchanged(), photo.path(), color, options.backgroundTolerance);
}

}  // namespace

Command backgroundRateCommand() {
  return {"background-rate",
          "PHOTO [--color R,G,B] [--tolerance D]",
          "share of the border frame in the background colour (--color: that colour, else the most frequent; "
          "--tolerance: per channel, 0..5)",
          {{"color", true}, {"tolerance", true}},
          1,
          1,
          runBackgroundRate};
}

// The library's colour parameters are module-wide: never two photos at once.
BatchCheck backgroundRateCheck() { return {"backgroundRate", backgroundRateOnPhoto, true, PhotoForm::kUnchanged}; }

}  // namespace photoline::cli
#endif  // PHOTOLINE_HAS_ReadyScan
