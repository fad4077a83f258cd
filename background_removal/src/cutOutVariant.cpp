#include <opencv2/imgcodecs.hpp>

#include "common/paths.h"
#include "background_removal.h"

namespace photoline::background_removal {

std::vector<std::string> resultPaths(const std::string& folder, const std::string& fileName) {
  std::vector<std::string> paths;
  for (int v = 1; v <= 4; ++v) paths.push_back(joinPath(folder, "result" + std::to_string(v) + "_" + fileName));
  return paths;
}

std::string scratchPath(const std::string& folder, const char* name) { return joinPath(folder, name); }

std::string programPath(const std::string& path) {
  if (path.empty() || path[0] == '/') return path;
  return "./" + path;
}

void cutOutVariant(const Front& front, const std::string& resultName, const std::string& folder,
                   const Variant& variant, int keepGreyPatches, int borderMode, cv::RNG& rng, VariantRun& run) {
  try {
    const Contour& polygon = *front.objectPolygon;
    const cv::Mat regions = watershedRegions(front.workImage, polygon, variant.nearInset, borderMode, rng);
    int regionCount = 0;
    const cv::Mat fg =
        foregroundMask(regions, front.maps.edgeMap, front.maps.strongMask, variant.mergeEdges, &regionCount);
    if (variant.mergeEdges == 1) run.contourCount = regionCount;
    cv::Mat outlinePicture;
    const cv::Mat silhouette = makeSilhouette(front.workImage, fg, keepGreyPatches, polygon, outlinePicture);

    // Each later step works on the files the step before it wrote. When one of
    // them is missing (a failed write, a program that could not run), stop
    // rather than save a cut-out made from another variant's pictures.
    if (folder.empty() || !cv::imwrite(scratchPath(folder, kSilhouetteFile), silhouette)) return;
    if (!traceOutline(front.photo.cols, front.photo.rows, folder, &run.helperFailure)) return;
    compositeResult(front.photo, joinPath(folder, resultName), folder, keepGreyPatches, outlinePicture,
                    &run.helperFailure);
  } catch (...) {
    run.error = std::current_exception();
  }
}

}  // namespace photoline::background_removal
