#include <opencv2/imgcodecs.hpp>

#include "common/paths.h"
#include "contours/edge_repair.h"
#include "contours/work_image.h"
#include "scene_lift.h"

namespace photoline::scenelift {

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

bool cutOutVariant(const std::string& sourcePath, const std::string& resultPath, const std::string& folder,
                   int nearInset, int mergeEdges, int keepGreyPatches, int borderMode) {
  const cv::Mat photo = cv::imread(sourcePath, cv::IMREAD_COLOR);
  if (photo.data == nullptr || photo.total() == 0) return false;

  const cv::Mat workImage = contours::reduceToWorkImage(photo, contours::kCutoutMaxSide);
  const contours::EdgeMaps maps = contours::buildEdgeMaps(workImage, borderMode);
  const std::optional<Contour> objectPolygon = findObjectPolygon(maps.edgeMap, workImage, borderMode);
  if (!objectPolygon) return true;  // no foreground: nothing is written for this variant

  cv::Mat outlinePicture;
  // Each later step works on the files the step before it wrote. When one of
  // them is missing (a failed write, a program that could not run), the
  // scratch files would still hold the previous variant's pictures: stop
  // rather than save a cut-out made from them.
  if (!segmentByWatershed(maps.edgeMap, workImage, *objectPolygon, nearInset, maps.strongMask, mergeEdges, folder,
                          keepGreyPatches, outlinePicture, borderMode))
    return true;
  if (!traceOutline(photo.cols, photo.rows, folder)) return true;
  compositeResult(photo, resultPath, folder, keepGreyPatches, outlinePicture);
  return true;
}

}  // namespace photoline::scenelift
