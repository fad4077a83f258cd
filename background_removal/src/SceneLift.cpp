#include "SceneLift/SceneLift.h"

#include "common/paths.h"
#include "scene_lift.h"

using namespace photoline::scenelift;

int SceneLift(wchar_t* sourcePath, wchar_t* outputFolder, int keepGreyPatches, int borderMode) {
  // Paths are narrowed to UTF-8 and refused, never truncated, when they do not fit.
  char source[kPathBufferSize];
  char folder[kPathBufferSize];
  if (!photoline::narrowPath(sourcePath, source, sizeof source)) return 0;
  if (!photoline::narrowPath(outputFolder, folder, sizeof folder)) return 0;
  // An empty folder would put the files wherever the process happens to run.
  if (folder[0] == '\0') return 0;

  const std::vector<std::string> results = resultPaths(folder, photoline::fileNameOf(source));
  for (const std::string& r : results)
    if (r.size() > kResultPathMaxBytes) return 0;

  for (std::size_t v = 0; v < results.size(); ++v)
    cutOutVariant(source, results[v], folder, kVariants[v].nearInset, kVariants[v].mergeEdges, keepGreyPatches,
                  borderMode);
  return 0;
}
