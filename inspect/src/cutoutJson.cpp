// The cutout key: four cut-outs of a product photo, flattened onto white; in
// a batch every photo gets its own folder.
#include <cstdio>
#include <filesystem>

#include "SceneLift/SceneLift.h"
#include "common/folders.h"
#include "common/paths.h"
#include "inspect.h"

namespace photoline::inspect {

namespace fs = std::filesystem;

Json cutoutJson(Photo& photo, const std::string& outDir, bool greyPatches, bool borderMode) {
  std::wstring source = widenPath(photo.path());
  std::wstring folder = widenPath(outDir);
  std::string helperFailure;
  const int result = background_removal::SceneLiftChecked(source.data(), folder.data(), greyPatches ? 1 : 0,
                                                          borderMode ? 1 : 0, helperFailure);
  std::fflush(stdout);  // the library's diagnostics, before the JSON line
  // A helper program that could not be started or failed is the machine's
  // fault, never an empty result. One stopped at its deadline has said so on
  // standard error already, and its variants are left out as before; when
  // that leaves none, the call failed.
  const bool timedOut = helperFailure.find(" timed out after ") != std::string::npos;
  if (!helperFailure.empty() && !timedOut) throw InputError("cannot cut out " + photo.path() + ": " + helperFailure);

  Json results = Json::array();
  const std::string name = fileNameOf(photo.path());
  std::error_code ec;
  for (int v = 1; v <= 4; ++v) {
    const std::string path = joinPath(outDir, "result" + std::to_string(v) + "_" + name);
    if (fs::is_regular_file(path, ec)) results.push_back(path);
  }
  if (timedOut && results.empty()) throw InputError("cannot cut out " + photo.path() + ": " + helperFailure);
  return Json{{"result", result}, {"results", std::move(results)}};
}

namespace {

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

BatchCheck cutoutCheck() { return {"cutout", cutoutOnPhoto, false}; }

}  // namespace

const CheckRegistration kCutoutCheck{120, cutoutCheck};

}  // namespace photoline::inspect
