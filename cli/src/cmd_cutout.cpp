// photoline cutout: four cut-outs of a product photo, flattened onto white.
// The batch (photoline check --cutout OUTDIR) gives every photo its own folder.
#ifdef PHOTOLINE_HAS_SceneLift

#include <cstdio>
#include <filesystem>

#include "SceneLift/SceneLift.h"
#include "cli.h"
#include "commands.h"
#include "common/folders.h"
#include "common/paths.h"

namespace photoline::cli {

namespace {

namespace fs = std::filesystem;

int runCutout(const Args& args) {
  Photo photo(args.positional[0]);
  photo.color();  // an unreadable photo is an input error, not an empty result
  createFolder(args.positional[1]);
  emit(inspect::cutoutJson(photo, args.positional[1], args.flag("grey-patches"), args.flag("border-mode")));
  return kExitOk;
}

}  // namespace

Command cutoutCommand() {
  return {"cutout",
          "PHOTO OUTDIR [--grey-patches] [--border-mode]",
          "cut the product out: four variants on white (result1_ .. result4_ + the photo's name) in OUTDIR",
          {{"grey-patches", false, 0, "", "add grey, low-saturation patches next to the product to the cut-out, with "
                                          "softened edges (shadows, reflections)"},
           {"border-mode", false, 0, "", "for products that touch the frame: drop edge chains that start at the border, "
                                         "flood from three corners only, widen the outer marker"}},
          2,
          2,
          runCutout,
          {{"result", "integer", "always 0: success shows in the files written"},
           {"results", "array", "the result files that exist after the call (up to four; a variant whose step "
                                "failed writes none)"}},
          "Runs potrace and ImageMagick convert; OUTDIR is made when missing. The scratch files zukOut.bmp, "
          "zukOut.eps, zukOut1.png and zukOut.png stay in OUTDIR.",
          "  $ photoline cutout shoe.jpg out/\n  {\"result\": 0, \"results\": [\"out/result1_shoe.jpg\", "
          "\"out/result2_shoe.jpg\", \"out/result3_shoe.jpg\", \"out/result4_shoe.jpg\"]}"};
}

const CommandRegistration kCutoutCommand{30, cutoutCommand};

}  // namespace photoline::cli

#endif  // PHOTOLINE_HAS_SceneLift
