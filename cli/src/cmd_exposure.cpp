// photoline exposure: over- and under-exposure levels of a photo, each 0 to 100.
#ifdef PHOTOLINE_HAS_LightMeter
#include <opencv2/imgcodecs.hpp>

#include "LightMeter/LightMeter.h"
#include "cli.h"
#include "commands.h"

namespace photoline::cli {
namespace {

// The photo as stored: a four-channel or 16-bit photo is refused (result 1,
// levels null).
Json exposureJson(const cv::Mat& image) {
  int over = 0, under = 0;
  const int result = exprosureLevel(image, nullptr, over, under);
  Json json = Json::object().set("result", result);
  if (result == 0) return json.set("over", over).set("under", under);
  return json.set("over", nullptr).set("under", nullptr);
}

int runExposure(const Args& args) {
  emit(exposureJson(readImage(args.positional[0], cv::IMREAD_UNCHANGED)));
  return kExitOk;
}

Json exposureOnPhoto(Photo& photo, const BatchOptions&) { return exposureJson(photo.unchanged()); }

}  // namespace

Command exposureCommand() {
  return {"exposure", "PHOTO", "over- and under-exposure levels, each 0 to 100", {}, 1, 1, runExposure};
}

BatchCheck exposureCheck() { return {"exposure", exposureOnPhoto}; }

}  // namespace photoline::cli
#endif
