#pragma once
// Small routines on contours (lists of integer points) shared by the cut-out
// and the complexity libraries. The tie-breaks of the sort and the integer
// arithmetic of the length decide which contour later stages pick, so both
// are exact: callers may rely on them bit for bit.
#include <vector>

#include <opencv2/core.hpp>

namespace photoline::contours {

// x = column, y = row.
using Contour = std::vector<cv::Point>;
using ContourList = std::vector<Contour>;

// Area of a contour: cv::contourArea with orientation off (absolute value).
double contourAreaOf(const Contour& contour);

// Orders the list by ascending area, in place, with one particular quicksort
// (pivot at the right end, Hoare-style hole filling) that fixes where
// contours of equal area end up. After sorting, "the largest contour" always
// means the last one.
void sortContoursByArea(ContourList& contours);

// Length of the open polyline (the last point is not joined to the first).
// The running total is a 32-bit integer: each segment length is the
// single-precision root of dx^2 + dy^2, and the total becomes
// trunc(float(total) + length) after every segment. 0 for fewer than 2 points.
int polylineLength(const Contour& contour);

// Grows (distance > 0) or shrinks (distance < 0) every contour on its own
// with Clipper (miter joins, closed polygons, miter limit 2.0, arc tolerance
// 0.25) and concatenates the results in list order, each in the order Clipper
// returns them. Distance 0 gives the cleaned polygon. A shrink may split an
// outline or remove it; a grow of a concave outline may also return holes.
ContourList offsetContours(const ContourList& contours, int distance);

// Clipper's point-in-polygon test: 0 outside, +1 inside, -1 on the boundary
// (callers treat any non-zero result as inside). An empty polygon, or one of
// fewer than three points, contains nothing.
int pointInPolygon(cv::Point point, const Contour& polygon);

// The one contour extraction rule of the pipeline: cv::findContours on a
// scratch copy of an 8-bit one-channel picture whose outermost one-pixel frame
// has been cleared, so that frame always counts as background. The picture
// itself is not altered. hierarchy may be null when the caller needs none.
ContourList extractContours(const cv::Mat& picture, int mode, int method,
                            std::vector<cv::Vec4i>* hierarchy = nullptr);

}  // namespace photoline::contours
