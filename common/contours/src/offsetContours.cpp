/*
 * Converts contours to Clipper's integer paths for offsetting and for point tests, and converts
 * offset outlines back to OpenCV points. Both entry points share toClipperPath, which keeps the
 * order of the points.
 */
#include <clipper.hpp>

#include "contours/contour_utils.h"

namespace photoline::contours {

namespace {

ClipperLib::Path toClipperPath(const Contour& contour) {
  ClipperLib::Path path;
  path.reserve(contour.size());
  for (const cv::Point& p : contour) path.emplace_back(static_cast<ClipperLib::cInt>(p.x), static_cast<ClipperLib::cInt>(p.y));
  return path;
}

}  // namespace

ContourList offsetContours(const ContourList& contours, int distance) {
  ContourList out;
  for (const Contour& contour : contours) {
    // A new object for each contour: Clipper unites the paths held by one object, so sharing it
    // would merge outlines that overlap.
    ClipperLib::ClipperOffset offset;  // library defaults: miter limit 2.0, arc tolerance 0.25
    offset.AddPath(toClipperPath(contour), ClipperLib::jtMiter, ClipperLib::etClosedPolygon);
    ClipperLib::Paths solution;
    offset.Execute(solution, static_cast<double>(distance));
    for (const ClipperLib::Path& path : solution) {
      Contour c;
      // Negative coordinates survive the cast below: -5 becomes 4294967291 as unsigned and -5
      // again as int.
      c.reserve(path.size());
      // Back to 32 bits: the low 32 bits of each coordinate.
      for (const ClipperLib::IntPoint& ip : path)
        c.emplace_back(static_cast<int>(static_cast<std::uint32_t>(ip.X)), static_cast<int>(static_cast<std::uint32_t>(ip.Y)));
      out.push_back(std::move(c));
    }
  }
  return out;
}

int pointInPolygon(cv::Point point, const Contour& polygon) {
  const ClipperLib::Path path = toClipperPath(polygon);
  return ClipperLib::PointInPolygon(ClipperLib::IntPoint(point.x, point.y), path);
}

}  // namespace photoline::contours
