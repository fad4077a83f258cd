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
  emit(cutoutJson(photo, args.positional[1], args.flag("grey-patches"), args.flag("border-mode")));
  return kExitOk;
}

Json cutoutOnPhoto(Photo& photo, const BatchOptions& options) {
  if (options.cutoutDir.empty()) return Json();
  // Numbered by position in the batch: two photos of the same name never share a folder.
  char prefix[32];
  std::snprintf(prefix, sizeof prefix, "%04zu_", photo.index());
  const std::string stem = fs::path(fileNameOf(photo.path())).stem().string();
  const std::string folder = joinPath(options.cutoutDir, prefix + stem);
  photo.color();
  createFolder(options.cutoutDir);
  // The photo's own folder is made here, never followed: a link planted at
  // its name in a shared folder would send the cut-out's files elsewhere.
  std::string why;
  if (!makeOwnFolder(folder, &why)) throw InputError(why);
  return cutoutJson(photo, folder, false, false);
}

}  // namespace

Json cutoutJson(Photo& photo, const std::string& outDir, bool greyPatches, bool borderMode) {
  std::wstring source = widenPath(photo.path());
  std::wstring folder = widenPath(outDir);
  std::string helperFailure;
  const int result = background_removal::SceneLiftChecked(source.data(), folder.data(), greyPatches ? 1 : 0,
                                                          borderMode ? 1 : 0, helperFailure);
  std::fflush(stdout);  // the library's diagnostics, before the JSON line
  // A helper program that could not run is the machine's fault, never an empty result.
  if (!helperFailure.empty()) throw InputError("cannot cut out " + photo.path() + ": " + helperFailure);

  Json results = Json::array();
  const std::string name = fileNameOf(photo.path());
  std::error_code ec;
  for (int v = 1; v <= 4; ++v) {
    const std::string path = joinPath(outDir, "result" + std::to_string(v) + "_" + name);
    if (fs::is_regular_file(path, ec)) results.push(path);
  }
  return Json::object().set("result", result).set("results", std::move(results));
}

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
          "Runs potrace, Ghostscript and ImageMagick convert (ImageMagick's policy on EPS plays no part); when one of "
          "them cannot be started or fails, the line is {\"error\": \"cannot cut out PHOTO: variant N: PROGRAM ...\"} "
          "and the exit code 1. OUTDIR is made when missing. The scratch files zukOut.bmp, "
          "zukOut.eps, zukOut1.png and zukOut.png stay in OUTDIR.",
          "  $ photoline cutout shoe.jpg out/\n  {\"result\": 0, \"results\": [\"out/result1_shoe.jpg\", "
          "\"out/result2_shoe.jpg\", \"out/result3_shoe.jpg\", \"out/result4_shoe.jpg\"]}"};
}

BatchCheck cutoutCheck() { return {"cutout", cutoutOnPhoto, false}; }

const CommandRegistration kCutoutCommand{30, cutoutCommand};
const CheckRegistration kCutoutCheck{120, cutoutCheck};

}  // namespace photoline::cli

#endif  // PHOTOLINE_HAS_SceneLift
