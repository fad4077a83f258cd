// Fitting a chain of cubic Bézier segments to digitised points (Schneider's
// method, with free inner control points instead of end tangents).
#include <cmath>
#include <utility>

#include "corner_count.h"

namespace photoline::corner_count {
namespace {

// Reparameterisation steps tried before a stretch is split.
constexpr int kNewtonSteps = 4;

double dot(const cv::Point2d& a, const cv::Point2d& b) { return a.x * b.x + a.y * b.y; }

// First and second derivative of the segment at t.
cv::Point2d firstDerivative(const Segment& s, double t) {
  const cv::Point2d a = 3.0 * (s.p1 - s.p0), b = 3.0 * (s.p2 - s.p1), c = 3.0 * (s.p3 - s.p2);
  const double u = 1.0 - t;
  return u * u * a + 2.0 * t * u * b + t * t * c;
}

cv::Point2d secondDerivative(const Segment& s, double t) {
  const cv::Point2d a = 3.0 * (s.p1 - s.p0), b = 3.0 * (s.p2 - s.p1), c = 3.0 * (s.p3 - s.p2);
  const cv::Point2d e = 2.0 * (b - a), f = 2.0 * (c - b);
  return (1.0 - t) * e + t * f;
}

// Chord-length parameters of points[first..last], from 0 to 1.
std::vector<double> chordLengths(const std::vector<cv::Point2d>& points, int first, int last) {
  std::vector<double> u(static_cast<std::size_t>(last - first + 1), 0.0);
  for (int k = first + 1; k <= last; ++k) u[k - first] = u[k - first - 1] + cv::norm(points[k] - points[k - 1]);
  const double total = u.back();
  // Points that do not move at all keep parameter 0 (no division by zero).
  if (total > 0)
    for (double& v : u) v /= total;
  return u;
}

// One Newton step towards the parameter of the nearest curve point, for
// every point including the ends; a zero denominator keeps the parameter.
void reparameterise(const std::vector<cv::Point2d>& points, int first, int last, const Segment& s,
                    std::vector<double>& u) {
  for (int k = first; k <= last; ++k) {
    const double t = u[k - first];
    const cv::Point2d diff = bezierPoint(s, t) - points[k];
    const cv::Point2d d1 = firstDerivative(s, t), d2 = secondDerivative(s, t);
    const double numerator = dot(diff, d1);
    const double denominator = dot(d1, d1) + dot(diff, d2);
    if (denominator != 0) u[k - first] = t - numerator / denominator;
  }
}

}  // namespace

cv::Point2d bezierPoint(const Segment& s, double t) {
  const double u = 1.0 - t;
  return u * u * u * s.p0 + 3.0 * t * u * u * s.p1 + 3.0 * t * t * u * s.p2 + t * t * t * s.p3;
}

Segment fitBezier(const std::vector<cv::Point2d>& points, const std::vector<double>& u, int first, int last) {
  Segment s;
  s.p0 = points[first];
  s.p3 = points[last];
  double c11 = 0, c12 = 0, c22 = 0;
  cv::Point2d x1(0, 0), x2(0, 0);
  for (int k = first + 1; k < last; ++k) {
    const double t = u[k - first], r = 1.0 - t;
    const double b1 = 3.0 * t * r * r, b2 = 3.0 * t * t * r;
    const cv::Point2d rest = points[k] - r * r * r * s.p0 - t * t * t * s.p3;
    c11 += b1 * b1;
    c12 += b1 * b2;
    c22 += b2 * b2;
    x1 += b1 * rest;
    x2 += b2 * rest;
  }
  const double det = c22 * c11 - c12 * c12;
  if (det != 0) {
    s.p1 = (x1 * c22 - x2 * c12) / det;
    s.p2 = (x2 * c11 - x1 * c12) / det;
  } else {
    s.p1 = s.p0;
    s.p2 = s.p3;
  }
  return s;
}

double maxSquaredError(const std::vector<cv::Point2d>& points, const std::vector<double>& u, int first, int last,
                       const Segment& segment, int& split) {
  split = (last - first + 1) / 2;
  double largest = 0;
  for (int k = first + 1; k < last; ++k) {
    const cv::Point2d diff = bezierPoint(segment, u[k - first]) - points[k];
    const double d = dot(diff, diff);
    if (d >= largest) {  // a tie moves the split to the later point
      largest = d;
      split = k;
    }
  }
  return largest;
}

void fitSegments(const std::vector<cv::Point2d>& points, int first, int last, double epsilon,
                 std::vector<Segment>& out) {
  // Stretches still to fit, the next on top: the same order as fitting the
  // first part of a split before the second, without deep recursion on long
  // outlines.
  std::vector<std::pair<int, int>> pending{{first, last}};
  while (!pending.empty()) {
    const auto [f, l] = pending.back();
    pending.pop_back();
    if (l - f < 1) continue;  // a single point needs no segment
    if (l - f == 1) {
      out.push_back({points[f], points[f], points[l], points[l]});
      continue;
    }
    std::vector<double> u = chordLengths(points, f, l);
    Segment s = fitBezier(points, u, f, l);
    int split = 0;
    // The tolerance is compared with a squared distance; its square decides
    // whether reparameterising is worth a try.
    double error = maxSquaredError(points, u, f, l, s, split);
    bool fitted = epsilon > error;
    if (!fitted && epsilon * epsilon > error) {
      for (int step = 0; step < kNewtonSteps && !fitted; ++step) {
        reparameterise(points, f, l, s, u);
        s = fitBezier(points, u, f, l);
        error = maxSquaredError(points, u, f, l, s, split);
        fitted = epsilon > error;
      }
    }
    if (fitted) {
      out.push_back(s);
      continue;
    }
    // Errors that are not numbers leave the split where it started, which
    // need not lie inside this stretch: split in the middle then.
    if (split <= f || split >= l) split = f + (l - f) / 2;
    pending.push_back({split, l});
    pending.push_back({f, split});
  }
}

}  // namespace photoline::corner_count
