// The exposure key: over- and under-exposure levels of a photo, each 0 to 100.
#include "LightMeter/LightMeter.h"
#include "inspect.h"

namespace photoline::inspect {

// The photo as stored: a four-channel or 16-bit photo is refused (result 1,
// levels null).
Json exposureJson(Photo& photo) {
  int over = 0, under = 0;
  const int result = exprosureLevel(photo.unchanged(), nullptr, over, under);
  if (result == 0) return Json{{"result", result}, {"over", over}, {"under", under}};
  return Json{{"result", result}, {"over", nullptr}, {"under", nullptr}};
}

namespace {
BatchCheck exposureCheck() { return {"exposure", photoCheck<exposureJson>, false, PhotoForm::kUnchanged}; }
}  // namespace

const CheckRegistration kExposureCheck{80, exposureCheck};

}  // namespace photoline::inspect
