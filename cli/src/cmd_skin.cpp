// photoline skin: skin share of a photo and its skin blobs.
#include "cli.h"
#include "commands.h"

namespace photoline::cli {
namespace {

// Indexing positional[0] relies on the minimum of one argument in skinCommand, which parseArgs
// enforces before this runs. A photo without pixels is told by "result" in the JSON, while the
// exit code stays kExitOk.
int runSkin(const Args& args) {
  Photo photo(args.positional[0]);
  emit(inspect::skinJson(photo.color(), args.flag("hsv")));
  return kExitOk;
}

}  // namespace

// The name "hsv" in the option table has to match the string runSkin passes to args.flag. A
// mismatch would raise no error, because a flag that is not found simply reads as false and the
// combined rule would be used.
Command skinCommand() {
  return {"skin",
          "PHOTO [--hsv]",
          "skin share and skin blobs of a photo",
          {{"hsv", false, 0, "", "find the blobs by the hue/saturation/value rule instead of the combined rule"}},
          1,
          1,
          runSkin,
          {{"result", "integer", "0 done; 2 the photo holds no pixels"},
           {"hasSkin", "boolean", "true when at least one skin blob was found"},
           {"skinPercent", "integer", "percent of the frame covered by skin, 0..100 (0 without skin)"},
           {"blobs", "array", "skin regions of at least 1600 pixels, each wider and taller than 20 pixels",
            {{"area", "number", "pixels in the blob"},
             {"x", "integer", "left edge of its bounding box, pixels"},
             {"y", "integer", "top edge of its bounding box, pixels"},
             {"width", "integer", "bounding box width, pixels"},
             {"height", "integer", "bounding box height, pixels"}}}},
          "The photo is read in colour.",
          "  $ photoline skin model.jpg\n  {\"result\": 0, \"hasSkin\": true, \"skinPercent\": 12, \"blobs\": "
          "[{\"area\": 5120.0, \"x\": 40, \"y\": 12, \"width\": 64, \"height\": 80}]}"};
}

const CommandRegistration kSkinCommand{140, skinCommand};

}  // namespace photoline::cli
