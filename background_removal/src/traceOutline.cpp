/*
 * Runs potrace and ImageMagick on the files of a scratch folder, first to turn the silhouette into
 * a PNG with alpha, then to flatten the composite onto white.
 */
#include "common/run_program.h"
#include "background_removal.h"

namespace photoline::background_removal {

namespace {

constexpr const char* kPotrace = "potrace";
constexpr const char* kConvert = "convert";

// Started without a shell, each argument as it is, waited for.
bool run(const std::vector<std::string>& argv) { return runProgram(argv).succeeded(); }

}  // namespace

// Each step reads what the one before wrote, so the first failure ends the chain with false.
bool traceOutline(int sourceWidth, int sourceHeight, const std::string& folder) {
  const std::string bmp = programPath(scratchPath(folder, kSilhouetteFile));
  const std::string eps = programPath(scratchPath(folder, kTraceFile));
  const std::string raster = programPath(scratchPath(folder, kRasterFile));
  const std::string png = programPath(scratchPath(folder, kCompositeFile));
  // ImageMagick fits the picture inside this size and keeps its proportions, so one side can come
  // out smaller.
  const std::string geometry = std::to_string(sourceWidth) + "x" + std::to_string(sourceHeight);
  // potrace writes zukOut.eps beside zukOut.bmp (-e: EPS, -O 1.0: curve tolerance).
  return run({kPotrace, bmp, "-e", "-O", "1.0"}) && run({kConvert, "-resize", geometry, eps, raster}) &&
         run({kConvert, raster, "-type", "TrueColorMatte", "-define", "png:color-type=6", png});
}

// The background colour must be set before the alpha is removed, as the removal blends with it.
bool flattenOntoWhite(const std::string& folder, const std::string& resultPath) {
  return run({kConvert, programPath(scratchPath(folder, kCompositeFile)), "-background", "white", "-alpha", "remove",
              programPath(resultPath)});
}

}  // namespace photoline::background_removal
