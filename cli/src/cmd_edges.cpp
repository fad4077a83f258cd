// photoline edges: the repaired edge maps a cut-out starts from, written as
// pictures so a retoucher can see why a cut-out went wrong.

#include <opencv2/imgcodecs.hpp>

#include "cli.h"
#include "commands.h"
#include "common/paths.h"
#include "contours/edge_repair.h"
#include "contours/work_image.h"

namespace photoline::cli {
namespace {

// The edge maps of one photo at its working size, written into outDir.
Json edgesJson(const cv::Mat& photo, const std::string& outDir, bool borderMode) {
  // Everything after this line works on the reduced image, so the pictures and the counts refer to
  // that size. A 4000 by 3000 photo with a limit of 1000 gives maps of 1000 by 750, and edgePixels
  // must be compared with 750000 pixels, not 12 million.
  const cv::Mat work = contours::reduceToWorkImage(photo, contours::kCutoutMaxSide);
  const contours::EdgeMaps maps = contours::buildEdgeMaps(work, borderMode ? 1 : 0);
  // The folder is made after the maps are built and before the first write, so an exception while
  // building them leaves no empty folder.
  createFolder(outDir);
  writeImage(joinPath(outDir, "strongMask.png"), maps.strongMask);
  writeImage(joinPath(outDir, "edgeMap.png"), maps.edgeMap);
  // The size comes from work and not from photo, so that it matches the written maps. countNonZero
  // accepts single-channel images only, which both maps therefore have to be.
  return Json{{"width", work.cols},
              {"height", work.rows},
              {"strongPixels", cv::countNonZero(maps.strongMask)},
              {"edgePixels", cv::countNonZero(maps.edgeMap)}};
}

// Decodes the photo before edgesJson touches OUTDIR, so a read that throws leaves the disk
// unchanged.
int runEdges(const Args& args) {
  const cv::Mat photo = readImage(args.positional[0], cv::IMREAD_COLOR);
  emit(edgesJson(photo, args.positional[1], args.flag("border-mode")));
  return kExitOk;
}

}  // namespace

Command edgesCommand() {
  return {"edges",
          "PHOTO OUTDIR [--border-mode]",
          "write the repaired edge maps of a cut-out (strongMask.png, edgeMap.png) at the working size",
          {{"border-mode", false, 0, "", "drop edge chains that touch the photo's border, as cutout --border-mode"}},
          2,
          2,
          runEdges,
          {{"width", "integer", "working width, pixels (the photo reduced to at most 1000 on its longer side)"},
           {"height", "integer", "working height, pixels"},
           {"strongPixels", "integer", "pixels of strongMask.png that are set (255)"},
           {"edgePixels", "integer", "pixels of edgeMap.png that are set (255)"}},
          "The photo is read in colour; OUTDIR is made when missing.",
          "  $ photoline edges shoe.jpg out/\n  {\"width\": 1000, \"height\": 750, \"strongPixels\": 5210, "
          "\"edgePixels\": 8433}"};
}

const CommandRegistration kEdgesCommand{40, edgesCommand};

}  // namespace photoline::cli

