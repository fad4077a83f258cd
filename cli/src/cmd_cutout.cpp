// photoline cutout: four cut-outs of a product photo, flattened onto white,
// or (--engine studio) the studio cut-out on white with its alpha.
// The batch (photoline check --cutout OUTDIR) gives every photo its own folder.

#include <cstdio>
#include <filesystem>

#include "SceneLift/SceneLift.h"
#ifdef PHOTOLINE_HAS_StudioLift
#include "StudioLift/StudioLift.h"
#include "common/replace_file.h"
#endif
#include "cli.h"
#include "commands.h"
#include "common/folders.h"
#include "common/paths.h"

namespace photoline::cli {

namespace {

namespace fs = std::filesystem;

#ifdef PHOTOLINE_HAS_StudioLift
// The studio cut-out: studio_<name> on white and studio_alpha_<stem>.png.
Json studioCutoutJson(Photo& photo, const std::string& outDir, bool keepShadow) {
  studio_cutout::StudioOptions options;
  options.keepShadow = keepShadow;
  const studio_cutout::StudioCutout cut = studio_cutout::cutOutStudio(photo.color(), options);
  Json results = Json::array();
  Json alpha;
  if (cut.found) {
    const std::string name = fileNameOf(photo.path());
    const std::string onWhite = joinPath(outDir, "studio_" + name);
    const std::string mask = joinPath(outDir, "studio_alpha_" + fs::path(name).stem().string() + ".png");
    std::string why;
    if (!replaceImageFile(onWhite, studio_cutout::composeOnWhite(photo.color(), cut), {}, &why) ||
        !replaceImageFile(mask, cut.alpha, {}, &why))
      throw InputError(why);
    results.push_back(onWhite);
    alpha = mask;
  }
  const auto& b = cut.box;
  Json line = Json::object();
  line["result"] = 0;
  line["results"] = std::move(results);
  line["engine"] = "studio";
  line["found"] = cut.found;
  line["reason"] = cut.reason.empty() ? Json() : Json(cut.reason);
  line["touchesEdge"] = cut.touchesEdge;
  line["quality"] = cut.quality;
  line["backdrop"] = Json{{"r", cvRound(cut.backdrop[2])}, {"g", cvRound(cut.backdrop[1])}, {"b", cvRound(cut.backdrop[0])}};
  line["product"] = Json{{"x", b.x}, {"y", b.y}, {"width", b.width}, {"height", b.height}};
  line["alpha"] = std::move(alpha);
  return line;
}
#else
Json studioCutoutJson(Photo&, const std::string&, bool) { throw UsageError("--engine studio: not built"); }
#endif

int runCutout(const Args& args) {
  Photo photo(args.positional[0]);
  photo.color();  // an unreadable photo is an input error, not an empty result
  const std::string engine = args.value("engine").value_or("classic");
  if (engine != "classic" && engine != "studio") throw UsageError("--engine: classic or studio");
  if (engine == "classic" && args.flag("keep-shadow")) throw UsageError("--keep-shadow: only with --engine studio");
  createFolder(args.positional[1]);
  if (engine == "studio") {
    emit(studioCutoutJson(photo, args.positional[1], args.flag("keep-shadow")));
    return kExitOk;
  }
  emit(inspect::cutoutJson(photo, args.positional[1], args.flag("grey-patches"), args.flag("border-mode")));
  return kExitOk;
}

}  // namespace

Command cutoutCommand() {
  return {"cutout",
          "PHOTO OUTDIR [--grey-patches] [--border-mode] [--engine classic|studio] [--keep-shadow]",
          "cut the product out: four variants on white (result1_ .. result4_ + the photo's name) in OUTDIR",
          {{"engine", true, 0, "NAME", "classic (the default): the four traced variants; studio: the product out of a "
                                      "plain backdrop in process, on white (studio_ + the photo's name) with its "
                                      "alpha (studio_alpha_ + the photo's stem + .png)"},
           {"keep-shadow", false, 0, "", "with --engine studio: keep the contact shadow, soft grey on white"},
           {"grey-patches", false, 0, "", "add grey, low-saturation patches next to the product to the cut-out, with "
                                          "softened edges (shadows, reflections)"},
           {"border-mode", false, 0, "", "for products that touch the frame: drop edge chains that start at the border, "
                                         "flood from three corners only, widen the outer marker"}},
          2,
          2,
          runCutout,
          {{"result", "integer", "always 0: success shows in the files written"},
           {"results", "array", "the result files that exist after the call (up to four; a variant whose step "
                                "failed writes none)"},
           {"engine", "string", "\"studio\" (with --engine studio)", {}, true},
           {"found", "boolean", "a product departs from the backdrop (studio)", {}, true},
           {"reason", "string|null", "why no product was found (studio)", {}, true},
           {"touchesEdge", "boolean", "the product is cut by the photo's edges (studio)", {}, true},
           {"quality", "number", "0..1, how well the smooth backdrop surface fits the photo's border band (studio)",
            {}, true},
           {"backdrop", "object", "the backdrop's median colour (studio)", {{"r", "integer", "red"}, {"g", "integer", "green"}, {"b", "integer", "blue"}}, true},
           {"product", "object", "the product's box in the photo (studio)", {{"x", "integer", "left"}, {"y", "integer", "top"}, {"width", "integer", "width"}, {"height", "integer", "height"}}, true},
           {"alpha", "string|null", "the alpha file, 255 product, 0 backdrop (studio)", {}, true}},
          "The classic engine runs potrace and ImageMagick convert; OUTDIR is made when missing. The scratch files "
          "zukOut.bmp, zukOut.eps, zukOut1.png and zukOut.png stay in OUTDIR. The studio engine runs in process "
          "and writes only its two files: results holds the one on white (none when no product was found).",
          "  $ photoline cutout shoe.jpg out/\n  {\"result\": 0, \"results\": [\"out/result1_shoe.jpg\", "
          "\"out/result2_shoe.jpg\", \"out/result3_shoe.jpg\", \"out/result4_shoe.jpg\"]}"};
}

const CommandRegistration kCutoutCommand{30, cutoutCommand};

}  // namespace photoline::cli

