#include <array>
#include <cstdio>

#include "common/paths.h"
#include "background_removal.h"

namespace photoline::background_removal {

int liftScene(wchar_t* sourcePath, wchar_t* outputFolder, int keepGreyPatches, int borderMode,
              std::string* helperFailure) {
  // Paths are narrowed to UTF-8 and refused, never truncated, when they do not fit.
  char source[kPathBufferSize];
  char folder[kPathBufferSize];
  if (!narrowPath(sourcePath, source, sizeof source)) return 0;
  if (!narrowPath(outputFolder, folder, sizeof folder)) return 0;
  // An empty folder would put the files wherever the process happens to run.
  if (folder[0] == '\0') return 0;

  const std::string fileName = fileNameOf(source);
  std::vector<std::string> resultNames;
  for (const std::string& r : resultPaths(folder, fileName)) {
    if (r.size() > kResultPathMaxBytes) return 0;
    resultNames.push_back(fileNameOf(r));
  }

  // The photo, its working copy, the edge maps and the outline are the same
  // for every variant: built once.
  Front front;
  if (!prepareFront(source, borderMode, front)) return 0;
  if (!front.objectPolygon) return 0;  // no foreground: no variant writes anything
  constexpr int kCount = 4;

  // The watershed colours come from the process-wide generator, variant after
  // variant: each variant gets a copy that starts where the one before it
  // ends, and the generator is left where the last variant leaves it.
  cv::RNG& shared = cv::theRNG();
  std::array<cv::RNG, kCount> rngs;
  cv::RNG next = shared;
  for (int v = 0; v < kCount; ++v) {
    rngs[v] = next;
    for (int k = 3 * watershedColourCount(*front.objectPolygon, kVariants[v].nearInset); k > 0; --k) next.next();
  }

  // Every variant writes into its own private folder, so they can run at
  // once and nothing is written through a link planted in the output folder.
  const ScratchArea area(folder, kCount);
  std::array<VariantRun, kCount> runs;
  const std::array<std::string, kCount> privateFolders{area.folder(0), area.folder(1), area.folder(2), area.folder(3)};
  runConcurrently(kCount, [&](int v) {
    cutOutVariant(front, resultNames[v], privateFolders[v], kVariants[v], keepGreyPatches, borderMode, rngs[v],
                  runs[v]);
  });

  // Hand on what each variant did in variant order, as one after the other
  // would have: its line, its files (a later variant's replace an earlier
  // one's), and the first error, which ends the call as it would have ended
  // the variants after it.
  for (int v = 0; v < kCount; ++v) {
    if (runs[v].contourCount) std::printf("Contour size %d \n", *runs[v].contourCount);
    area.land(v, resultNames[v]);
    if (helperFailure != nullptr && helperFailure->empty() && !runs[v].helperFailure.empty())
      *helperFailure = "variant " + std::to_string(v + 1) + ": " + runs[v].helperFailure;
    shared.state = rngs[v].state;
    if (runs[v].error) std::rethrow_exception(runs[v].error);
  }
  return 0;
}

}  // namespace photoline::background_removal
