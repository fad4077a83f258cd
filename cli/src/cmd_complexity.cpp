// photoline complexity: how intricate a product's outline is.
#ifdef PHOTOLINE_HAS_IntricacyGauge
#include "IntricacyGauge/IntricacyGauge.h"
#include "cli.h"
#include "common/display.h"
#include "commands.h"

namespace photoline::cli {
namespace {

// The export writes -1 or a score of at least 1, never 0: a 0 left in the
// out-parameter means the export did not touch it (no foreground found).
constexpr int kUntouched = 0;

Json complexityJson(Photo& photo) {
  int cornerScore = kUntouched;
  const int result = IntricacyGauge(photo.color(), cornerScore);
  return Json::object()
      .set("result", result)
      .set("cornerScore", cornerScore == kUntouched ? Json() : Json(cornerScore));
}

}  // namespace

Command complexityCommand() {
  return {"complexity",
          "PHOTO",
          "corner score of the product outline and its background holes (null when no product is found)",
          {},
          1,
          1,
          runPhotoCommand<complexityJson>,
          {{"result", "integer", "0 done; 2 the photo holds no pixels"},
           {"cornerScore", "integer|null", "corners of the simplified outline and of the background holes on strong "
                                           "edges: 1 or more, higher is more intricate; -1 with result 2; null when "
                                           "no product outline was found"}},
          "The photo is read in colour. The gauge prints debug values (to standard error).",
          "  $ photoline complexity bag.jpg\n  {\"result\": 0, \"cornerScore\": 37}"};
}

// With a display the gauge opens OpenCV windows, which must not be driven from
// two threads at once; without one it keeps no state and runs in parallel.
BatchCheck complexityCheck() { return {"complexity", photoCheck<complexityJson>, displayAvailable()}; }

const CommandRegistration kComplexityCommand{50, complexityCommand};
const CheckRegistration kComplexityCheck{10, complexityCheck};

}  // namespace photoline::cli
#endif
