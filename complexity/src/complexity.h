#pragma once
// Stages of the intricacy gauge. Points are (x = column, y = row); pictures
// are 8-bit one-channel 0/255 unless a routine says otherwise.
#include <optional>
#include <vector>

#include <opencv2/core.hpp>

#include "contours/contour_utils.h"

namespace photoline::complexity {

using contours::Contour;
using contours::ContourList;

// Longest side of the working copy of the photograph.
constexpr int kGaugeMaxSide = 800;

// --- edges ---------------------------------------------------------------

struct GaugeEdges {
  cv::Mat e70;     // Canny 30/70 of the unblurred working image
  cv::Mat pruned;  // Canny 30/90 of the 3x3-blurred image, repaired and pruned
};

// The two edge maps of the working image: E70 as it is, and E90 joined
// (limit 6), extended (reach 15), length-filtered (> 40) and pruned of loose
// fragments below 40 pixels.
GaugeEdges buildGaugeEdges(const cv::Mat& workImage);

// --- corner test and background flood -------------------------------------

// Flags of the image corners to flood from: a corner's 30 x 30 block must be
// uniform (within 20 of the corner pixel in grey) and its mean within 9 of
// another uniform corner's; when none qualifies, the brightest uniform corner
// (tl when none is above 0). Blocks of pictures smaller than 30 pixels are
// clipped to the picture and averaged over the pixels they hold. Prints the
// means and then the flags.
void findCornerSeeds(const cv::Mat& workImage, bool& tl, bool& tr, bool& bl, bool& br);

// Thickens edges in place (9 x 9 ellipse), floods the background from the
// flagged corners and returns the largest outer contour of what the floods
// did not reach, simplified (epsilon 2, open); nothing when there is none.
std::optional<Contour> findObjectPolygon(cv::Mat& edges, const cv::Mat& workImage);

// --- background-plane hole finder ----------------------------------------

// Total least-squares plane through (column, row, value) samples, single
// precision: signed distance g = (nx*c + ny*r + nv*v + d) / |n|.
struct Plane {
  float nx = 0, ny = 0, nv = 0, d = 0;
};

Plane fitPlane(const std::vector<cv::Point3i>& samples);

// Signed distance of (column, row, value) from the plane; 0 when the normal
// has no length.
float signedDistance(const Plane& plane, int column, int row, int value);

// Bounding rectangle of the polygon simplified with epsilon 3, widened by 10
// on each side that has room (tested in the order left, top, right, bottom).
cv::Rect searchRectangle(const Contour& objectPolygon, cv::Size imageSize);

// Outline list: objectPolygon followed by the background-coloured holes
// inside it. workImage is drawn on and blurred in place.
ContourList findObjectHoles(cv::Mat& workImage, const Contour& objectPolygon, const cv::Mat& strongMask,
                            const cv::Mat& e70);

// 255 where a pixel inside the rectangle and the polygon lies close to the
// background plane of all three colour channels, after a 5 x 5 opening.
cv::Mat buildPlaneMask(const cv::Mat& workImage, const Contour& objectPolygon, const cv::Rect& rect,
                       const cv::Mat& polygonMask);

// Pixel records of one channel: the record of the pixel at column c, row r is
// (c, r, records(r, c)), kept as a CV_32S picture of the values.
//
// Overwrites the values inside the rectangle (clipped to the picture) with
// 255 for pixels of the polygon that lie close to the plane and 0 for the
// others; returns the tolerance it used.
float classifyByPlane(cv::Mat& records, const Plane& plane, const cv::Rect& rect, const Contour& objectPolygon);

// Contours of the mask's rectangle region (RETR_CCOMP, simple chains),
// simplified with epsilon 4 and kept when their area is above 20.
ContourList holeContours(const cv::Mat& mask, const cv::Rect& rect);

// Grows the candidate holes into the regions of the 5 x 5-dilated edges
// (edges is dilated and overwritten in place) and returns either the grown
// holes or the candidates, whichever list has fewer points (the grown ones on
// a tie).
ContourList regrowHoles(const ContourList& candidates, cv::Mat& edges, const cv::Rect& rect,
                        const cv::Mat& polygonMask);

// Keeps the holes that hold fewer than 100 strong-edge pixels off their own
// outline.
ContourList dropEdgeHoles(const ContourList& holes, const cv::Mat& strongMask);

// --- corner score ----------------------------------------------------------

// Angle at q between q - p and q - r, in whole degrees of a circle of 360
// (with the factor 180 / 3.14): about 180 for a straight line, 0 for a spike.
int vertexAngle(cv::Point p, cv::Point q, cv::Point r);

// Sum over the outlines, each simplified (epsilon 2, closed), of 2 for every
// vertex sharper than 50 degrees and 1 for every other one below 160 that
// lies where strongArea is 255.
int scoreCorners(const ContourList& outlines, const cv::Mat& strongArea);

}  // namespace photoline::complexity
