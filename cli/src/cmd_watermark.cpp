// photoline watermark: how many features of a known watermark a photo holds.
#include <opencv2/imgcodecs.hpp>

#include "OverlaySpotter/OverlaySpotter.h"
#include "cli.h"
#include "commands.h"

namespace photoline::cli {
namespace {

// The match is exact, so "AKAZE" is refused too. A new method needs a branch here, its name in the
// error text and a mention in the option table below.
MATCHING_METHOD parseMethod(const std::string& name) {
  if (name == "akaze") return METHOD_AKAZE;
  if (name == "orb") return METHOD_ORB;
  if (name == "fast-orb") return METHOD_FAST_ORB;
  throw UsageError("--method must be akaze, orb or fast-orb, not '" + name + "'");
}

int runWatermark(const Args& args) {
  // The method is settled before any image is read, so a mistyped name is reported without waiting
  // for the files.
  const MATCHING_METHOD method = parseMethod(args.value("method").value_or("akaze"));
  // The photo is read in a statement of its own, ahead of the mark, so when both are unreadable
  // the error is about the photo.
  const cv::Mat photo = readImage(args.positional[0], cv::IMREAD_COLOR);
  emit(inspect::watermarkJson(photo, readImage(args.positional[1], cv::IMREAD_COLOR), method));
  return kExitOk;
}

}  // namespace

// The limits of exactly two arguments are what let runWatermark index positional[0] and
// positional[1]. The default named in the help text is set separately in runWatermark, so the two
// have to be changed together.
Command watermarkCommand() {
  return {"watermark",
          "PHOTO MARK [--method akaze|orb|fast-orb]",
          "count the features of a known watermark found in a photo",
          {{"method", true, 0, "akaze|orb|fast-orb", "feature matcher, default akaze; orb and fast-orb only print "
                                                     "their match distances and give 0"}},
          2,
          2,
          runWatermark,
          {{"result", "integer", "akaze: the number of distinct good matches of the mark's features in the photo "
                                 "(0 none; more means the mark is likelier there); orb, fast-orb: 0, or -1 when the "
                                 "mark holds no features"}},
          "Both images are read in colour (the mark's alpha channel is dropped).",
          "  $ photoline watermark shoe.jpg logo.png\n  {\"result\": 42}"};
}

const CommandRegistration kWatermarkCommand{110, watermarkCommand};

}  // namespace photoline::cli
