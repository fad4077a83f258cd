#pragma once
// The corner count of cornertally: cubic Bézier segments fitted to the
// outlines of a mask, counted and mapped to a level.
#include <string>
#include <vector>

#include <opencv2/core.hpp>

namespace photoline::corner_count {

// A cubic Bézier curve.
struct Segment {
  cv::Point2d p0, p1, p2, p3;
};

// The point of segment s at parameter t.
cv::Point2d bezierPoint(const Segment& s, double t);

// Every outline and hole of the mask's non-zero pixels, in traced order,
// whose unsigned area is at least 30.
std::vector<std::vector<cv::Point>> findLargeContours(const cv::Mat& mask);

// Least-squares segment from points[first] to points[last] for the
// parameters u (u[k - first] belongs to points[k]); the inner control points
// are free.
Segment fitBezier(const std::vector<cv::Point2d>& points, const std::vector<double>& u, int first, int last);

// Largest squared distance between an inner point and the segment at its
// parameter; split becomes the (latest) point where it occurs.
double maxSquaredError(const std::vector<cv::Point2d>& points, const std::vector<double>& u, int first, int last,
                       const Segment& segment, int& split);

// Appends to out the segments that fit points[first..last] as an open chain,
// each within tolerance epsilon of squared distance.
void fitSegments(const std::vector<cv::Point2d>& points, int first, int last, double epsilon,
                 std::vector<Segment>& out);

// "\nLevelZero" ... "\nLevelFive" for a corner count.
const char* levelText(int corners);

// What --help prints.
extern const char* const kUsage;

// The whole program: arguments, output, exit code. Never throws: a mask the
// decoder refuses reads as one that cannot be read, and a count that runs
// out of memory or a result that cannot be written is a failure (-1).
int runCornertally(int argc, char** argv);

}  // namespace photoline::corner_count
