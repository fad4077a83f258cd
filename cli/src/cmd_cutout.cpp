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
  const std::string engine = args.value("engine").value_or("classic");
#ifdef PHOTOLINE_HAS_LearnedLift
  if (engine == "learned") {
    const LearnedChoice choice{args.value("model").value_or(""), args.value("model-dir").value_or(""),
                               args.value("recipe").value_or("")};
    createFolder(args.positional[1]);
    emit(learnedCutoutJson(photo, args.positional[1], choice));
    return kExitOk;
  }
#endif
  if (engine != "classic") throw UsageError("--engine must be classic or learned, not '" + engine + "'");
  createFolder(args.positional[1]);
  emit(inspect::cutoutJson(photo, args.positional[1], args.flag("grey-patches"), args.flag("border-mode")));
  return kExitOk;
}

}  // namespace

Command cutoutCommand() {
  return {"cutout",
          "PHOTO OUTDIR [--grey-patches] [--border-mode] [--engine classic|learned [--model NAME|FILE] [--model-dir DIR] "
          "[--recipe NAME]]",
          "cut the product out: four variants on white (result1_ .. result4_ + the photo's name) in OUTDIR",
          {{"grey-patches", false, 0, "", "add grey, low-saturation patches next to the product to the cut-out, with "
                                          "softened edges (shadows, reflections)"},
           {"border-mode", false, 0, "", "for products that touch the frame: drop edge chains that start at the border, "
                                         "flood from three corners only, widen the outer marker"},
           {"engine", true, 0, "ENGINE", "classic (default: the four traced variants) or learned (a segmentation network: "
                                         "the photo on white as learned_ + its name, the alpha as learned_alpha_ + its "
                                         "stem + .png; neither when no product was found)"},
           {"model", true, 0, "NAME|FILE", "learned: an ONNX file, or a model's name (isnet-general-use, the default; "
                                           "u2net; u2netp) looked up in --model-dir, then in the model hub's cache; "
                                           "nothing is downloaded"},
           {"model-dir", true, 0, "DIR", "learned: the folder of the user's models"},
           {"recipe", true, 0, "NAME", "learned: the pre- and post-processing of a model file whose name is not a "
                                       "known model's"}},
          2,
          2,
          runCutout,
          {{"result", "integer", "always 0: success shows in the files written"},
           {"results", "array", "the result files that exist after the call (up to four; a variant whose step "
                                "failed writes none; the learned engine's photo on white)"},
           {"engine", "string", "\"learned\" (with --engine learned)", {}, true},
           {"model", "string", "the model's name (learned)", {}, true},
           {"found", "boolean", "the network saw a product (learned)", {}, true},
           {"reason", "string|null", "why no product was found (learned)", {}, true},
           {"product", "object", "the product's box in the photo (learned)",
            {{"x", "integer", "left"}, {"y", "integer", "top"}, {"width", "integer", "width"},
             {"height", "integer", "height"}},
            true},
           {"alpha", "string|null", "the alpha file, 255 product, 0 background (learned)", {}, true}},
          "Runs potrace, Ghostscript and ImageMagick convert (ImageMagick's policy on EPS plays no part); when one of "
          "them cannot be started or fails, the line is {\"error\": \"cannot cut out PHOTO: variant N: PROGRAM ...\"} "
          "and the exit code 1. OUTDIR is made when missing. The scratch files zukOut.bmp, "
          "zukOut.eps, zukOut1.png and zukOut.png stay in OUTDIR. The learned engine runs in process; a model "
          "that cannot be found or loaded is exit 2, with the command that fetches it.",
          "  $ photoline cutout shoe.jpg out/\n  {\"result\": 0, \"results\": [\"out/result1_shoe.jpg\", "
          "\"out/result2_shoe.jpg\", \"out/result3_shoe.jpg\", \"out/result4_shoe.jpg\"]}"};
}

const CommandRegistration kCutoutCommand{30, cutoutCommand};

}  // namespace photoline::cli

#endif  // PHOTOLINE_HAS_SceneLift
