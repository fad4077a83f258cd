// A frame drawn around the picture: on each side, lines parallel to the edge
// that are one colour along most of their length and differ from what lies
// inside them. A band from the edge, a thin line, a double or inset line, a
// coloured or light grey one; rounded corners do not matter since only the
// middle of each line is read.
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "listing.h"

namespace photoline::listing {

namespace {

constexpr int kWorkingSide = 800;     // long side the frame is looked for at
constexpr double kSpanFrom = 0.15;    // the part of each line that is read: its middle 70 %
constexpr double kSpanTo = 0.85;
constexpr double kDepth = 0.12;       // how far in from each edge a frame may reach (share of the side)
constexpr double kEven = 0.9;         // share of a line's pixels near its median colour
constexpr int kEvenTolerance = 12;    // per channel, levels
constexpr int kContrast = 18;         // least difference between a frame line and what lies inside
constexpr int kSoftEdge = 12;         // lines a blurred frame's edge may take
constexpr int kSameColour = 14;       // colours this close (per channel) are one colour

using Colour = std::array<int, 3>;  // B, G, R

struct Line {
  bool even = false;
  Colour colour{0, 0, 0};
};

int distance(const Colour& a, const Colour& b) {
  return std::max({std::abs(a[0] - b[0]), std::abs(a[1] - b[1]), std::abs(a[2] - b[2])});
}

bool whiteish(const Colour& c) { return c[0] >= 245 && c[1] >= 245 && c[2] >= 245; }

// The lines of one side, from the edge inwards. `rows` holds the picture
// turned so that the side is its top.
std::vector<Line> sideLines(const cv::Mat& rows, int depth) {
  std::vector<Line> lines(static_cast<std::size_t>(depth));
  const int from = static_cast<int>(rows.cols * kSpanFrom), to = static_cast<int>(rows.cols * kSpanTo);
  const int n = std::max(1, to - from);
  // A line is even when its pixels follow its own smooth course (a sweep or
  // gradient along it is still one line).
  cv::Mat smooth;
  cv::blur(rows.rowRange(0, depth).colRange(from, from + n), smooth, cv::Size(std::max(5, n / 8) | 1, 1),
           cv::Point(-1, -1), cv::BORDER_REPLICATE);
  std::vector<int> values(static_cast<std::size_t>(n));
  for (int y = 0; y < depth; ++y) {
    const cv::Vec3b* row = rows.ptr<cv::Vec3b>(y) + from;
    const cv::Vec3b* course = smooth.ptr<cv::Vec3b>(y);
    Colour median{};
    for (int c = 0; c < 3; ++c) {
      for (int x = 0; x < n; ++x) values[static_cast<std::size_t>(x)] = row[x][c];
      std::nth_element(values.begin(), values.begin() + n / 2, values.end());
      median[static_cast<std::size_t>(c)] = values[static_cast<std::size_t>(n / 2)];
    }
    int near = 0;
    for (int x = 0; x < n; ++x) {
      const Colour v{row[x][0], row[x][1], row[x][2]};
      const Colour s{course[x][0], course[x][1], course[x][2]};
      if (distance(v, s) <= kEvenTolerance) ++near;
    }
    lines[static_cast<std::size_t>(y)] = {near >= kEven * n, median};
  }
  return lines;
}

// The first of two like lines from `from` on, after a soft edge of a few lines; -1 when none.
int firstSteady(const std::vector<Line>& lines, int from) {
  const int depth = static_cast<int>(lines.size());
  for (int k = from; k + 1 < std::min(depth, from + kSoftEdge); ++k) {
    const Line& a = lines[static_cast<std::size_t>(k)];
    const Line& b = lines[static_cast<std::size_t>(k + 1)];
    if (a.even && b.even && distance(a.colour, b.colour) <= kSameColour / 2) return k;
  }
  return -1;
}

// A second line of the frame's colour further in (a double frame): the first
// line inside the innermost one.
int innermost(const std::vector<Line>& lines, int in, const Colour& frame, const Colour& inside) {
  const int depth = static_cast<int>(lines.size());
  int last = -1;
  for (int y = in; y < depth; ++y) {
    const Line& line = lines[static_cast<std::size_t>(y)];
    if (!line.even) break;
    if (distance(line.colour, frame) <= 2 * kSameColour && distance(line.colour, inside) >= kContrast) last = y;
  }
  return last < 0 ? in : std::min(depth, last + 3);
}

struct SideFrame {
  bool found = false;
  int inner = 0;   // first line inside the frame
  int start = 0;   // first line of the frame
  Colour colour{0, 0, 0};
  bool band = false;  // starts at the edge
  bool strong = true;  // what lies inside it was seen
};

// The frame on one side: the outermost run of even lines of one colour that
// differs from the even lines just inside it and, unless it starts at the
// edge, from those just outside it, which are the colour inside.
SideFrame sideFrame(const std::vector<Line>& lines) {
  const int depth = static_cast<int>(lines.size());
  int y = 0;
  Colour outside{0, 0, 0};  // the colour of the run before the current one
  while (y < depth) {
    if (!lines[static_cast<std::size_t>(y)].even) return {};
    // The run of lines of one colour starting at y.
    const Colour c = lines[static_cast<std::size_t>(y)].colour;
    int end = y + 1;
    while (end < depth && lines[static_cast<std::size_t>(end)].even &&
           distance(lines[static_cast<std::size_t>(end)].colour, c) <= kSameColour)
      ++end;
    if (end >= depth) return {};
    // What lies inside the run: the first two like lines after a soft edge
    // of at most three.
    const int in = firstSteady(lines, end);
    if (in < 0) {
      // Something uneven inside (a product in front of the frame): the run
      // may still be a frame, which the other sides must then confirm.
      const Colour next = lines[static_cast<std::size_t>(std::min(end + 2, depth - 1))].colour;
      if (distance(next, c) < kContrast) return {};
      if (y == 0 && !whiteish(c)) return {true, std::min(depth, end + 2), 0, c, true, false};
      if (y > 0 && distance(c, outside) >= kContrast && end - y <= std::max(2, depth / 6))
        return {true, std::min(depth, end + 2), y, c, false, false};
      return {};
    }
    const Colour inside = lines[static_cast<std::size_t>(in + 1)].colour;
    // A thin line between the run and what lies inside, both of one colour.
    int thin = -1;
    for (int k = end; k <= in; ++k) {
      const Line& line = lines[static_cast<std::size_t>(k)];
      if (line.even && distance(line.colour, c) >= kContrast &&
          (thin < 0 || distance(line.colour, c) > distance(lines[static_cast<std::size_t>(thin)].colour, c)))
        thin = k;
    }
    if (distance(inside, c) < kContrast && thin >= 0) {
      const Colour colour = lines[static_cast<std::size_t>(thin)].colour;
      return {true, innermost(lines, in, colour, inside), thin, colour, false};
    }
    if (distance(inside, c) < kContrast) {
      outside = c;
      y = in;
      continue;
    }
    // A line a few lines thick: after it, the run's colour comes back.
    {
      int stop = in + 1;
      while (stop < depth && lines[static_cast<std::size_t>(stop)].even &&
             distance(lines[static_cast<std::size_t>(stop)].colour, inside) <= kSameColour)
        ++stop;
      const int back = firstSteady(lines, stop);
      if (back >= 0 && stop - in <= std::max(3, depth / 5) &&
          distance(lines[static_cast<std::size_t>(back + 1)].colour, c) <= kSameColour)
        return {true, innermost(lines, back, inside, c), in, inside, false};
    }
    if (y == 0) {
      outside = c;
      // A band from the edge. A white margin around a product is backdrop, not a frame.
      if (whiteish(c) && !whiteish(inside)) {
        // Maybe a line further in: the white is what lies outside it.
        y = in;
        continue;
      }
      return {true, innermost(lines, in, c, inside), 0, c, true};
    }
    // A line inset from the edge: the colour outside it comes back inside it.
    if (distance(outside, inside) <= kSameColour) return {true, innermost(lines, in, c, inside), y, c, false};
    outside = c;
    y = end;
  }
  return {};
}

}  // namespace

FrameFacts measureFrame(const cv::Mat& bgr) {
  FrameFacts facts;
  const double scale = std::min(1.0, static_cast<double>(kWorkingSide) / std::max(bgr.cols, bgr.rows));
  cv::Mat small;
  if (scale < 1.0) cv::resize(bgr, small, cv::Size(), scale, scale, cv::INTER_AREA);
  else small = bgr;
  if (small.cols < 16 || small.rows < 16) return facts;

  std::array<SideFrame, 4> sides;
  for (int s = 0; s < 4; ++s) {
    cv::Mat turned;
    switch (s) {
      case 0: turned = small; break;                                    // top
      case 1: cv::flip(small, turned, 0); break;                        // bottom
      case 2: cv::transpose(small, turned); break;                      // left
      default: cv::transpose(small, turned); cv::flip(turned, turned, 0); break;  // right
    }
    const int depth = std::max(4, static_cast<int>(turned.rows * kDepth));
    sides[static_cast<std::size_t>(s)] = sideFrame(sideLines(turned, depth));
  }
  // A frame runs around the picture: the same colour and reach on at least three sides.
  for (int first = 0; first < 4 && !facts.found; ++first) {
    const SideFrame& ref = sides[static_cast<std::size_t>(first)];
    if (!ref.found) continue;
    int count = 0, bands = 0, strong = 0, widest = 0;
    double sum[3] = {0, 0, 0};
    // A drawn frame is as wide (a band) or as far in (a line) on every side;
    // a product's margins seldom are.
    const int reach = ref.band ? ref.inner : ref.start;
    const int tolerance = std::max(2, reach / 8);
    for (const SideFrame& side : sides) {
      if (!side.found || distance(side.colour, ref.colour) > 2 * kSameColour) continue;
      if (side.band != ref.band || std::abs((side.band ? side.inner : side.start) - reach) > tolerance) continue;
      ++count;
      bands += side.band ? 1 : 0;
      strong += side.strong ? 1 : 0;
      widest = std::max(widest, side.inner);
      for (int c = 0; c < 3; ++c) sum[c] += side.colour[static_cast<std::size_t>(c)];
    }
    // A band on all four sides, a line on three or four (a product may stand
    // in front of one); two of them seen whole.
    const bool around = (ref.band ? count == 4 : count >= 3) && strong >= 2;
    if (!around) continue;
    facts.found = true;
    facts.sides = count;
    facts.width = static_cast<int>(std::lround(widest / scale));
    // R, G, B
    facts.colour[0] = std::round(sum[2] / count);
    facts.colour[1] = std::round(sum[1] / count);
    facts.colour[2] = std::round(sum[0] / count);
  }
  return facts;
}

}  // namespace photoline::listing
