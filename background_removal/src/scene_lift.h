#pragma once
// The stages of the cut-out pipeline, one source file each.
#include <optional>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "contours/contour_utils.h"

namespace photoline::scenelift {

using contours::Contour;
using contours::ContourList;

// Narrowed source path and folder: 254 bytes plus the terminator.
constexpr std::size_t kPathBufferSize = 255;
// A result path holds at most 255 bytes plus the terminator.
constexpr std::size_t kResultPathMaxBytes = 255;

// The four variants, in the order they run.
struct Variant {
  int nearInset;   // 1: object markers 8 pixels inside the outline, 0: 20 pixels
  int mergeEdges;  // 1: strong edge contours join the foreground, largest region kept
};
constexpr Variant kVariants[4] = {{0, 1}, {1, 1}, {0, 0}, {1, 0}};

// "result1_" + name .. "result4_" + name in folder.
std::vector<std::string> resultPaths(const std::string& folder, const std::string& fileName);

// Scratch files in the output folder.
std::string scratchPath(const std::string& folder, const char* name);
constexpr const char* kSilhouetteFile = "zukOut.bmp";
constexpr const char* kTraceFile = "zukOut.eps";
constexpr const char* kRasterFile = "zukOut1.png";
constexpr const char* kCompositeFile = "zukOut.png";

// One variant end to end. False only when the photograph cannot be read.
bool cutOutVariant(const std::string& sourcePath, const std::string& resultPath, const std::string& folder,
                   int nearInset, int mergeEdges, int keepGreyPatches, int borderMode);

// Thickened edges, background flooded from the border, largest outer contour
// of what is left, simplified. Nothing when the foreground is empty.
std::optional<Contour> findObjectPolygon(const cv::Mat& edgeMap, const cv::Mat& workImage, int borderMode);

// Watershed markers (8-bit): inset outlines labelled 1.., the grown outline
// and border lines 255. insetCount receives the number of inset outlines.
cv::Mat drawWatershedMarkers(cv::Size size, const Contour& objectPolygon, int nearInset, int borderMode,
                             int& insetCount);

// Marker watershed of the work image: every object region in its own colour
// (from cv::theRNG()), boundaries white, background and frame black.
cv::Mat watershedRegions(const cv::Mat& workImage, const Contour& objectPolygon, int nearInset, int borderMode);

// watershedRegions, then buildSilhouette. False when the silhouette file could
// not be written.
bool segmentByWatershed(const cv::Mat& edgeMap, const cv::Mat& workImage, const Contour& objectPolygon,
                        int nearInset, const cv::Mat& strongMask, int mergeEdges, const std::string& folder,
                        int keepGreyPatches, cv::Mat& outlinePicture, int borderMode);

// Foreground mask (0/255) of a region picture, with the strong edges merged
// and only the largest region kept when mergeEdges is 1.
cv::Mat foregroundMask(const cv::Mat& regionPicture, const cv::Mat& edgeMap, const cv::Mat& strongMask,
                       int mergeEdges);

// Black-on-white silhouette of the foreground, with grey patches added when
// keepGreyPatches is 1 (outlinePicture then gets their outlines outside the
// object; otherwise it is left untouched).
cv::Mat makeSilhouette(const cv::Mat& workImage, const cv::Mat& foreground, int keepGreyPatches,
                       const Contour& objectPolygon, cv::Mat& outlinePicture);

// foregroundMask + makeSilhouette, written as zukOut.bmp. False when the
// write failed.
bool buildSilhouette(const cv::Mat& workImage, const cv::Mat& regionPicture, const cv::Mat& edgeMap,
                     const cv::Mat& strongMask, int mergeEdges, const std::string& folder, int keepGreyPatches,
                     cv::Mat& outlinePicture, const Contour& objectPolygon);

// Grey, low-saturation patches of the brightened picture near the polygon.
ContourList findGreyPatches(const cv::Mat& picture, const Contour& polygon);

// v * 1.1 + 30, rounded half to even, clamped to 0..255, every channel.
cv::Mat brightenImage(const cv::Mat& picture);

// potrace and ImageMagick: zukOut.bmp -> zukOut.eps -> zukOut1.png (source
// size) -> zukOut.png (with alpha). False when a program could not be started
// or failed.
bool traceOutline(int sourceWidth, int sourceHeight, const std::string& folder);

// ImageMagick: zukOut.png laid on white into the result file. False when
// convert could not be started or failed.
bool flattenOntoWhite(const std::string& folder, const std::string& resultPath);

// The traced alpha over the photograph, on white (CV_8UC4, photo size).
cv::Mat compositeTrace(const cv::Mat& trace, const cv::Mat& photo);

// Composite, flatten onto white into the result file, soften along the grey
// patches when keepGreyPatches is 1. False when no result was written.
bool compositeResult(const cv::Mat& photo, const std::string& resultPath, const std::string& folder,
                     int keepGreyPatches, const cv::Mat& outlinePicture);

// Result pixels near the patch outlines blurred (gate: outlinePicture eroded
// six times, read at the proportional position when the sizes differ).
cv::Mat softenAlongOutlines(const cv::Mat& result, const cv::Mat& outlinePicture);

// Normalised Gaussian weights, 2 * ceil(sigma) + 1 of them.
std::vector<double> gaussianKernel(float sigma);

// A path handed to an external program: relative paths get a leading "./" so
// that no folder name can read as an option or an ImageMagick format prefix.
std::string programPath(const std::string& path);

}  // namespace photoline::scenelift
