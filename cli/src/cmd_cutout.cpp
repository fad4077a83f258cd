// photoline cutout: four cut-outs of a product photo, flattened onto white,
// or (--engine studio, --engine learned) one cut-out on white with its alpha.
// The batch (photoline check --cutout OUTDIR) gives every photo its own folder.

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

// --engine studio: the studio cut-out, when this tree builds it.
#ifdef PHOTOLINE_HAS_StudioLift
Json studioCutout(Photo& photo, const std::string& outDir, bool keepShadow) {
  // Only the shadow choice is handed on; the studio engine gets neither the grey-patches nor the
  // border-mode flag.
  return inspect::studioCutoutJson(photo, outDir, keepShadow);
}
#else
// Has the same signature as the built variant, so runCutout calls it without any conditional
// compilation of its own. A build without the engine still knows the option value and answers it
// with a usage error.
Json studioCutout(Photo&, const std::string&, bool) { throw UsageError("--engine studio: not built"); }
#endif

// --engine learned: the network's cut-out, when this tree builds the engine.
#ifdef PHOTOLINE_HAS_LearnedLift
Json learnedCutout(Photo& photo, const Args& args) {
  // LearnedChoice carries plain strings, so the optional values are settled here. modelFor joins
  // all three into its cache key: each distinct combination loads its own network once per thread,
  // and an empty model name there means the first recipe in the table.
  const LearnedChoice choice{args.value("model").value_or(""), args.value("model-dir").value_or(""),
                             args.value("recipe").value_or("")};
  // The second positional argument is OUTDIR. learnedCutoutJson only writes into it and does not
  // create it, so runCutout must have made the folder before this call.
  return learnedCutoutJson(photo, args.positional[1], choice);
}
#else
Json learnedCutout(Photo&, const Args&) { throw UsageError("--engine learned: not built"); }
#endif

// Works in a fixed order: decode the photo, check the option combinations, make the folder, run
// one engine, print its record. Because decoding comes first, a bad photo is reported ahead of a
// bad option. Because the checks come before createFolder, a refused combination leaves no new
// folder behind. A cut-out that finds no product is still a normal record with kExitOk; failures
// leave by exception.
int runCutout(const Args& args) {
  Photo photo(args.positional[0]);
  photo.color();  // an unreadable photo is an input error, not an empty result
  const std::string engine = args.value("engine").value_or("classic");
  // Everything after this check relies on the name being one of the three: the branches below test
  // for learned and studio and take whatever is left as classic.
  if (engine != "classic" && engine != "studio" && engine != "learned")
    throw UsageError("--engine must be classic, studio or learned, not '" + engine + "'");
  // An option that the chosen engine would ignore is refused instead. For example, --keep-shadow
  // without --engine leaves engine at classic and ends here.
  if (engine != "studio" && args.flag("keep-shadow")) throw UsageError("--keep-shadow: only with --engine studio");
  // This tests whether each option was given, not what it holds, so an option given with an empty
  // value counts as well.
  if (engine != "learned" && (args.value("model") || args.value("model-dir") || args.value("recipe")))
    throw UsageError("--model, --model-dir and --recipe choose the learned cut-out's network: give them with "
                     "--engine learned");
  // The learned engine takes the whole Args, since its three options are unpacked in
  // learnedCutout; the other two engines get their flags one by one.
  if (engine == "learned") {
    createFolder(args.positional[1]);
    emit(learnedCutout(photo, args));
    return kExitOk;
  }
  // Shared by studio and classic; the learned branch has already returned after making its own
  // folder.
  createFolder(args.positional[1]);
  if (engine == "studio") {
    emit(studioCutout(photo, args.positional[1], args.flag("keep-shadow")));
    return kExitOk;
  }
  // Reached only for classic, by elimination. This is the one place where runCutout reads the
  // grey-patches and border-mode flags.
  emit(inspect::cutoutJson(photo, args.positional[1], args.flag("grey-patches"), args.flag("border-mode")));
  return kExitOk;
}

}  // namespace

// Each option lists its name, whether it takes a value, its short letter (0 for none), the value's
// label and its help text. Both positional arguments are required, which is why runCutout may
// index them without a check. Output keys that end in true appear only with some engines, so the
// classic record can be just result and results. The engine names stand in the usage line, in the
// option's label and in runCutout's check, and must be changed together.
Command cutoutCommand() {
  return {"cutout",
          "PHOTO OUTDIR [--grey-patches] [--border-mode] [--engine classic|studio|learned] [--keep-shadow] "
          "[--model NAME|FILE] [--model-dir DIR] [--recipe NAME]",
          "cut the product out: four variants on white (result1_ .. result4_ + the photo's name) in OUTDIR",
          {{"engine", true, 0, "classic|studio|learned", "classic (the default): the four traced variants; studio: the product out of a "
                                      "plain backdrop in process, on white (studio_ + the photo's name) with its "
                                      "alpha (studio_alpha_ + the photo's stem + .png); learned: a segmentation "
                                      "network (--model), on white (learned_ + the name) with its alpha "
                                      "(learned_alpha_ + the stem + .png)"},
           {"keep-shadow", false, 0, "", "with --engine studio: keep the contact shadow, soft grey on white"},
           {"grey-patches", false, 0, "", "add grey, low-saturation patches next to the product to the cut-out, with "
                                          "softened edges (shadows, reflections)"},
           {"border-mode", false, 0, "", "for products that touch the frame: drop edge chains that start at the border, "
                                         "flood from three corners only, widen the outer marker"},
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
                                "failed writes none; the studio and learned engines' one on white, none when no "
                                "product was found)"},
           {"engine", "string", "\"studio\" or \"learned\" (with --engine studio or learned)", {}, true},
           {"model", "string", "the model's name (learned)", {}, true},
           {"found", "boolean", "a product departs from the backdrop (studio); the network saw a product (learned)",
            {}, true},
           {"reason", "string|null", "why no product was found (studio, learned)", {}, true},
           {"touchesEdge", "boolean", "the product is cut by the photo's edges (studio)", {}, true},
           {"quality", "number", "0..1, how well the smooth backdrop surface fits the photo's border band (studio)",
            {}, true},
           {"backdrop", "object", "the backdrop's median colour (studio)", {{"r", "integer", "red"}, {"g", "integer", "green"}, {"b", "integer", "blue"}}, true},
           {"product", "object", "the product's box in the photo (studio, learned)", {{"x", "integer", "left"}, {"y", "integer", "top"}, {"width", "integer", "width"}, {"height", "integer", "height"}}, true},
           {"alpha", "string|null", "the alpha file, 255 product, 0 backdrop (studio, learned)", {}, true}},
          "The classic engine runs potrace and ImageMagick convert; OUTDIR is made when missing. The scratch files "
          "zukOut.bmp, zukOut.eps, zukOut1.png and zukOut.png stay in OUTDIR. The studio engine runs in process "
          "and writes only its two files: results holds the one on white (none when no product was found). The "
          "learned engine too; a model that cannot be found or loaded is exit 2, with the command that fetches it.",
          "  $ photoline cutout shoe.jpg out/\n  {\"result\": 0, \"results\": [\"out/result1_shoe.jpg\", "
          "\"out/result2_shoe.jpg\", \"out/result3_shoe.jpg\", \"out/result4_shoe.jpg\"]}"};
}

const CommandRegistration kCutoutCommand{30, cutoutCommand};

}  // namespace photoline::cli

