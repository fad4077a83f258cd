// The backgroundRate key: the share of a finished photo's border frame that
// has the background colour (the profile's, or the most frequent frame colour).
#include <string>

#include "ReadyScan/ReadyScan.h"
#include "common/json.h"
#include "common/paths.h"
#include "inspect.h"

namespace photoline::inspect {

Json backgroundRateJson(const cv::Mat& image, const std::string& path, const std::optional<std::array<int, 3>>& color,
                        int tolerance) {
  const std::array<int, 3> c = color.value_or(std::array<int, 3>{255, 255, 255});
  const bool accepted = setParams(color.has_value(), c[0], c[1], c[2], tolerance);
  std::wstring widePath = widenPath(path);
  float rate = 0.0f;
  const int result = detectBackgroundRate(image, widePath.data(), rate);
  int r = 0, g = 0, b = 0;
  bool transparent = false;
  getBackgroundColor(r, g, b, transparent);
  return Json{{"result", result},
              {"setParams", accepted},
              {"rate", floatValue(rate)},
              {"R", r},
              {"G", g},
              {"B", b},
              {"isTrans", transparent}};
}

namespace {

Json backgroundRateOnPhoto(Photo& photo, const BatchOptions& options) {
  return backgroundRateJson(photo.unchanged(), photo.path(), options.backgroundColor, options.backgroundTolerance);
}

// The library's colour parameters are module-wide: never two photos at once.
BatchCheck backgroundRateCheck() { return {"backgroundRate", backgroundRateOnPhoto, true, PhotoForm::kUnchanged, {"rate"}}; }

}  // namespace

const CheckRegistration kBackgroundRateCheck{40, backgroundRateCheck};

}  // namespace photoline::inspect
