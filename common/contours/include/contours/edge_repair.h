#pragma once
// Edge maps and their repair: small local operations on two-valued edge
// pictures (8-bit, one channel, 0 = no edge, 255 = edge) that close the
// outline of a product and drop loose short fragments.
//
// buildEdgeMaps is the cut-out pipeline's composition of these operations.
// The complexity gauge composes the same operations with its own constants,
// so every constant that differs between the two is a parameter here; the
// cut-out values are the kCutout* constants below.
//
// Unless a routine says otherwise its result has the size of its input, the
// input is not changed, and points are (x = column, y = row). Routines that
// look at neighbours never read outside the picture: a neighbour outside
// counts as "no edge".
#include <opencv2/core.hpp>

namespace photoline::contours {

// Strong-edge test: absolute Laplacian of the 3x3 box-blurred picture.
constexpr int kStrongEdgeThreshold = 30;
// Canny thresholds of the cut-out edge map (3x3 box blur first, L1 gradient).
constexpr double kCutoutCannyLow = 30;
constexpr double kCutoutCannyHigh = 60;
// Endpoints whose truncated distance is below this are joined.
constexpr int kCutoutBridgeLimit = 3;
// Endpoints are extended this many pixels when that reaches another edge.
constexpr int kCutoutExtensionReach = 3;
// Contours longer than this stay in the edge map...
constexpr int kCutoutMinContourLength = 10;
// ...and those also shorter than this are "short" (candidates for pruning).
constexpr int kCutoutMaxShortLength = 250;
// Loose fragments are removed when their component has fewer pixels.
constexpr int kCutoutMinComponentPixels = 100;

struct EdgeMaps {
  cv::Mat strongMask;  // 255 where some channel has a strong Laplacian response
  cv::Mat edgeMap;     // repaired one-pixel-wide Canny edges, 0/255
};

// The cut-out pipeline's edge maps of a three-channel working image:
// strong mask; Canny of the 3x3 box-blurred picture (thresholds 30 and 60,
// aperture 3, L1); thinOnce; removeBorderChains when borderMode is 1;
// bridgeEndpoints; extendEndpoints; thinOnce; filterContoursByLength (10,
// 250); pruneLooseFragments (100 pixels).
EdgeMaps buildEdgeMaps(const cv::Mat& workImage, int borderMode);

// 255 where any channel of convertScaleAbs(Laplacian(blur3x3(image), CV_16S,
// aperture 3)) is at least kStrongEdgeThreshold, else 0. Any channel count.
cv::Mat buildStrongMask(const cv::Mat& workImage);

// One pass of Zhang-Suen thinning (both sub-iterations, not repeated until
// stable), in place. The picture is scaled to 0/1 with rounding first and back
// to 0/255 after, so any value of 128 or more counts as set. The outermost
// one-pixel frame is never cleared.
void thinOnce(cv::Mat& edges);

// Number of the 8 neighbours of p that are 255 (neighbours outside count 0).
int countNeighbours(const cv::Mat& edges, cv::Point p);

// For pixels with 2 <= row < rows-1 and 2 <= column < cols-1 that are 255:
// 255 when exactly one neighbour is set (an endpoint), else 100. 0 elsewhere.
cv::Mat markEndpoints(const cv::Mat& edges);

// Erases the chains that start in the border band (row < 5, column < 5,
// row > rows-5 or column > cols-5). For each set pixel of the band, in
// row-major order of the input, the pixel is cleared and a greedy walk follows
// and clears the first still-set neighbour (scan order (dy,dx) = (-1,-1),
// (-1,0), (-1,+1), (0,-1), (0,+1), (+1,-1), (+1,0), (+1,+1)) until none is
// left. Branches the walk did not take stay.
cv::Mat removeBorderChains(const cv::Mat& edges);

// Joins nearby endpoints. Endpoints: set pixels with at most one set
// neighbour (isolated pixels included), rows 2..rows-2, columns 2..cols-2,
// row-major. For each endpoint i in list order, the later endpoint at the
// smallest truncated single-precision distance below startLimit (the first
// one on ties) gets a LINE_8 line from i and leaves the list.
cv::Mat bridgeEndpoints(const cv::Mat& edges, int startLimit);

// Extends every endpoint of markEndpoints by reach pixels along the line from
// its neighbour through it, when the target ((reach+1)*x - reach*nx,
// (reach+1)*y - reach*ny) has a set 8-neighbour (the target itself does not
// count). All tests read the input, so extensions do not feed each other.
cv::Mat extendEndpoints(const cv::Mat& edges, int reach);

struct LengthFiltered {
  cv::Mat kept;          // contours with polylineLength > minLength, 0/255
  cv::Mat shortMap;      // those also < maxShortLength, 0/255
  cv::Mat labelPicture;  // three channels: every contour in its own colour
};

// Length filter. Contours are extracted with RETR_CCOMP and
// CHAIN_APPROX_SIMPLE (frame rule of extractContours) and each is drawn
// alone, thickness 1, LINE_8. Label colours: for every contour in order,
// three values d1, d2, d3 from cv::RNG(123456789).uniform(0, 255) give the
// colour (d3, d2, d1); the same on every call.
LengthFiltered filterContoursByLength(const cv::Mat& edges, int minLength, int maxShortLength);

// The kept picture alone, for callers that need no short map and no labels.
cv::Mat keepLongContours(const cv::Mat& edges, int minLength);

// Removes dangling short fragments from edges. Every endpoint of shortMap
// (markEndpoints) with 4 <= row < rows-4 and 4 <= column < cols-4 that has
// fewer than two foreign neighbours (countForeignNeighbours on edges) is
// marked first; then, in row-major order, removeSmallComponent runs from each
// marked point on the picture as it changes.
cv::Mat pruneLooseFragments(const cv::Mat& edges, const cv::Mat& shortMap, const cv::Mat& labelPicture,
                            int minComponentPixels);

// In the 7x7 window around p (centre excluded), the number of pixels that are
// 255 in edges and whose labelPicture colour (three channels) differs from the
// colour at p in at least one channel.
int countForeignNeighbours(const cv::Mat& edges, cv::Point p, const cv::Mat& labelPicture);

// Clears the 8-connected component of pixels equal to edges(p) when it has
// fewer than minComponentPixels pixels (a flood fill of a copy with value 100,
// fixed range 0; every pixel that is 100 in the filled copy is cleared).
// Nothing happens for a point outside the picture.
void removeSmallComponent(cv::Mat& edges, cv::Point p, int minComponentPixels);

}  // namespace photoline::contours
