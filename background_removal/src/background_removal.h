#pragma once
// The stages of the cut-out pipeline, one source file each.
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "contours/contour_utils.h"
#include "contours/edge_repair.h"

namespace photoline::background_removal {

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

// What every variant shares: the photograph, its working copy, the edge maps
// and the object outline (none when the foreground is empty).
struct Front {
  cv::Mat photo;
  cv::Mat workImage;
  contours::EdgeMaps maps;
  std::optional<Contour> objectPolygon;
};

// Decode, reduce, build the edge maps and find the object outline, once for
// all variants. False only when the photograph cannot be read.
bool prepareFront(const std::string& sourcePath, int borderMode, Front& front);

// What one variant did, for the caller to hand on in variant order.
struct VariantRun {
  std::optional<int> contourCount;  // the region count of its "Contour size" line (merging variants)
  std::exception_ptr error;         // the error it ended with, if any
  std::string helperFailure;        // which helper program failed and why, when one did
};

// One variant on the shared front (whose outline must be set): watershed
// (colours drawn from rng), silhouette, trace and composite, with its scratch
// files and its result (resultName) written in folder. An empty folder stops
// it after the silhouette: nothing is written. Prints nothing and throws
// nothing (an error is kept in run).
void cutOutVariant(const Front& front, const std::string& resultName, const std::string& folder,
                   const Variant& variant, int keepGreyPatches, int borderMode, cv::RNG& rng, VariantRun& run);

// The cut-out of both exports: SceneLift's work, and the first helper failure
// in variant order (when helperFailure is given).
int liftScene(wchar_t* sourcePath, wchar_t* outputFolder, int keepGreyPatches, int borderMode,
              std::string* helperFailure);

// Runs task(0) .. task(count - 1), on up to threadLimit() threads at once.
// task must not throw.
void runConcurrently(int count, const std::function<void(int)>& task);

// How many variants run at once: PHOTOLINE_CUTOUT_THREADS (1 to 4), else 4.
int threadLimit();

// A private folder (made with mkdtemp inside the output folder) with one
// subfolder per variant, where the variants write their files; land() moves
// them into the output folder. Removed with whatever is left in it.
class ScratchArea {
 public:
  ScratchArea(const std::string& outputFolder, int variants);
  ~ScratchArea();
  ScratchArea(const ScratchArea&) = delete;
  ScratchArea& operator=(const ScratchArea&) = delete;

  // The folder of variant v (0-based); empty when the area could not be made.
  std::string folder(int v) const;
  // Rename the scratch files and the named result that variant v wrote over
  // their namesakes in the output folder: a link planted there is replaced,
  // never written through.
  void land(int v, const std::string& resultName) const;

 private:
  std::string outputFolder_;
  std::string root_;
};

// The scratch files in the order they are written.
constexpr const char* kScratchFiles[4] = {kSilhouetteFile, kTraceFile, kRasterFile, kCompositeFile};

// The number of colours the watershed of a variant draws from the generator
// (three values each): one per inset outline, and two more.
int watershedColourCount(const Contour& objectPolygon, int nearInset);

// Thickened edges, background flooded from the border, largest outer contour
// of what is left, simplified. Nothing when the foreground is empty.
std::optional<Contour> findObjectPolygon(const cv::Mat& edgeMap, const cv::Mat& workImage, int borderMode);

// Watershed markers (8-bit): inset outlines labelled 1.., the grown outline
// and border lines 255. insetCount receives the number of inset outlines.
cv::Mat drawWatershedMarkers(cv::Size size, const Contour& objectPolygon, int nearInset, int borderMode,
                             int& insetCount);

// Marker watershed of the work image: every object region in its own colour
// (drawn from rng, the calling thread's cv::theRNG() unless another is
// given), boundaries white, background and frame black.
cv::Mat watershedRegions(const cv::Mat& workImage, const Contour& objectPolygon, int nearInset, int borderMode,
                         cv::RNG& rng = cv::theRNG());

// Foreground mask (0/255) of a region picture, with the strong edges merged
// and only the largest region kept when mergeEdges is 1. A merge prints
// "Contour size <regions> \n", or stores the count in regionCount instead
// when one is given.
cv::Mat foregroundMask(const cv::Mat& regionPicture, const cv::Mat& edgeMap, const cv::Mat& strongMask,
                       int mergeEdges, int* regionCount = nullptr);

// Black-on-white silhouette of the foreground, with grey patches added when
// keepGreyPatches is 1 (outlinePicture then gets their outlines outside the
// object; otherwise it is left untouched).
cv::Mat makeSilhouette(const cv::Mat& workImage, const cv::Mat& foreground, int keepGreyPatches,
                       const Contour& objectPolygon, cv::Mat& outlinePicture);

// Grey, low-saturation patches of the brightened picture near the polygon.
ContourList findGreyPatches(const cv::Mat& picture, const Contour& polygon);

// v * 1.1 + 30, rounded half to even, clamped to 0..255, every channel.
cv::Mat brightenImage(const cv::Mat& picture);

// potrace, Ghostscript and ImageMagick: zukOut.bmp -> zukOut.eps -> the page
// at 72 dpi -> zukOut1.png (source size) -> zukOut.png (with alpha). False
// when a program could not be started or failed; failure (when given and
// still empty) then says which one and why.
bool traceOutline(int sourceWidth, int sourceHeight, const std::string& folder, std::string* failure = nullptr);

// ImageMagick: zukOut.png laid on white into the result file. False when
// convert could not be started or failed.
bool flattenOntoWhite(const std::string& folder, const std::string& resultPath, std::string* failure = nullptr);

// The EPS trace rasterised as ImageMagick's own EPS reader does it, without
// its EPS coder (which Debian's policy refuses): Ghostscript's pngalpha device
// at 72 dpi on a page the size of the bounding box, moved to its corner by a
// prologue; then ImageMagick resizes the page and gives it the resolution,
// units and properties its EPS reader sets.
struct EpsHeader {
  double box[4] = {0, 0, 0, 0};  // x1, y1, x2, y2 in points
  bool hires = false;            // the box is the high-resolution one
  std::string level;             // what follows "%!" on the first line
};
constexpr const char* kPrologueFile = "zukOut.prologue.ps";  // stays in the private folder
constexpr const char* kPageFile = "zukOut.page.png";         // stays in the private folder
bool readHeader(const std::string& eps, EpsHeader& header);
std::string pagePrologue(double x1, double y1);
std::vector<std::string> rasteriseArguments(const std::string& eps, const std::string& prologue,
                                            const std::string& png, int pageWidth, int pageHeight);
std::vector<std::string> resizeArguments(const std::string& page, const std::string& geometry,
                                         const EpsHeader& header, const std::string& raster);
bool rasteriseTrace(const std::string& folder, EpsHeader& header, std::string* failure);

// The traced alpha over the photograph, on white (CV_8UC4, photo size).
cv::Mat compositeTrace(const cv::Mat& trace, const cv::Mat& photo);

// Composite, flatten onto white into the result file, soften along the grey
// patches when keepGreyPatches is 1. False when no result was written.
bool compositeResult(const cv::Mat& photo, const std::string& resultPath, const std::string& folder,
                     int keepGreyPatches, const cv::Mat& outlinePicture, std::string* failure = nullptr);

// Result pixels near the patch outlines blurred (gate: outlinePicture eroded
// six times, read at the proportional position when the sizes differ).
cv::Mat softenAlongOutlines(const cv::Mat& result, const cv::Mat& outlinePicture);

// Normalised Gaussian weights, 2 * ceil(sigma) + 1 of them.
std::vector<double> gaussianKernel(float sigma);

// A path handed to an external program: relative paths get a leading "./" so
// that no folder name can read as an option or an ImageMagick format prefix.
std::string programPath(const std::string& path);

}  // namespace photoline::background_removal
