// The complexity key: how intricate a product's outline is.
#include "IntricacyGauge/IntricacyGauge.h"
#include "common/display.h"
#include "inspect.h"

namespace photoline::inspect {
namespace {

// The export writes -1 or a score of at least 1, never 0: a 0 left in the
// out-parameter means the export did not touch it (no foreground found).
constexpr int kUntouched = 0;

}  // namespace

Json complexityJson(Photo& photo) {
  int cornerScore = kUntouched;
  const int result = IntricacyGauge(photo.color(), cornerScore);
  return Json{{"result", result}, {"cornerScore", cornerScore == kUntouched ? Json() : Json(cornerScore)}};
}

namespace {
// With a display the gauge opens OpenCV windows, which must not be driven from
// two threads at once; without one it keeps no state and runs in parallel.
BatchCheck complexityCheck() { return {"complexity", photoCheck<complexityJson>, displayAvailable()}; }
}  // namespace

const CheckRegistration kComplexityCheck{10, complexityCheck};

}  // namespace photoline::inspect
