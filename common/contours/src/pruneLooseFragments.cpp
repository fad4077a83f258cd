#include <algorithm>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "contours/edge_repair.h"
#include "contours.h"

namespace photoline::contours {

namespace {

// Value the flood fill gives to the component it measures.
constexpr int kFillValue = 100;
// Half width of the window searched for other contours around an endpoint.
constexpr int kForeignRadius = 3;
// Margin of the endpoints that are tested.
constexpr int kPruneMargin = 4;
// Marks the pixels of the component being measured (neither 0 nor 255).
constexpr uchar kMeasuredValue = 1;

bool onlyZeroAnd255(const cv::Mat& m) {
  for (int r = 0; r < m.rows; ++r) {
    const uchar* p = m.ptr<uchar>(r);
    bool other = false;  // no early exit inside a row: the loop vectorises
    for (int c = 0; c < m.cols; ++c) other |= static_cast<uchar>(p[c] - 1) < 254;
    if (other) return false;
  }
  return true;
}

// removeSmallComponent on a picture that holds only 0 and 255. The fill then
// touches nothing but the component, so it can run on the picture itself and
// be undone inside its bounding box; a component of 0s needs no work at all,
// because clearing it changes nothing.
void removeSmallComponentBinary(cv::Mat& edges, cv::Point p, int minComponentPixels) {
  const uchar value = edges.at<uchar>(p);
  if (value == 0) return;
  cv::Rect box;
  const int area = cv::floodFill(edges, p, cv::Scalar(kFillValue), &box, cv::Scalar(0), cv::Scalar(0),
                                 8 | cv::FLOODFILL_FIXED_RANGE);
  const uchar restored = area < minComponentPixels ? 0 : value;
  for (int r = box.y; r < box.y + box.height; ++r) {
    uchar* row = edges.ptr<uchar>(r);
    for (int c = box.x; c < box.x + box.width; ++c)
      if (row[c] == kFillValue) row[c] = restored;
  }
}

// The general form: fill a copy, clear what is 100 in the copy.
void removeSmallComponentAny(cv::Mat& edges, cv::Point p, int minComponentPixels) {
  cv::Mat copy = edges.clone();
  const int area = cv::floodFill(copy, p, cv::Scalar(kFillValue), nullptr, cv::Scalar(0), cv::Scalar(0),
                                 8 | cv::FLOODFILL_FIXED_RANGE);
  if (area < minComponentPixels) edges.setTo(0, copy == kFillValue);
}

// The removals from the marked points, in order, on a picture of 0s and 255s,
// measuring each component once. Removing a point's component clears exactly
// that 8-connected set of 255s and leaves every other component as it was, so
// a component keeps its original size for as long as it exists, and the first
// marked point in it settles it: cleared when it has fewer than
// minComponentPixels pixels, otherwise kept for good (a later point in it
// would measure the same size). Points on 0 clear nothing.
void removeSmallComponentsOnce(cv::Mat& edges, const std::vector<cv::Point>& marked, int minComponentPixels) {
  const int rows = edges.rows, cols = edges.cols;
  const std::ptrdiff_t step = static_cast<std::ptrdiff_t>(edges.step[0]);
  uchar* const data = edges.data;
  std::ptrdiff_t offsets[8];
  for (int n = 0; n < 8; ++n) offsets[n] = detail::kScanDy[n] * step + detail::kScanDx[n];
  std::vector<std::ptrdiff_t> kept;       // pixels of the components measured and kept
  std::vector<std::ptrdiff_t> component;  // the component being measured
  for (const cv::Point& p : marked) {
    const std::ptrdiff_t seed = p.y * step + p.x;
    if (data[seed] != 255) continue;  // never an edge, already cleared, or already kept
    component.clear();
    data[seed] = kMeasuredValue;
    component.push_back(seed);
    // Breadth-first over the 8-neighbours; the list doubles as the queue.
    for (std::size_t k = 0; k < component.size(); ++k) {
      const std::ptrdiff_t q = component[k];
      const int r = static_cast<int>(q / step), c = static_cast<int>(q % step);
      const bool interior = r > 0 && c > 0 && r < rows - 1 && c < cols - 1;
      for (int n = 0; n < 8; ++n) {
        if (!interior && !detail::insidePicture(edges, r + detail::kScanDy[n], c + detail::kScanDx[n])) continue;
        const std::ptrdiff_t m = q + offsets[n];
        if (data[m] != 255) continue;
        data[m] = kMeasuredValue;
        component.push_back(m);
      }
    }
    if (static_cast<long long>(component.size()) < minComponentPixels) {
      for (const std::ptrdiff_t q : component) data[q] = 0;
    } else {
      kept.insert(kept.end(), component.begin(), component.end());
    }
  }
  for (const std::ptrdiff_t q : kept) data[q] = 255;
}

}  // namespace

int countForeignNeighbours(const cv::Mat& edges, cv::Point p, const cv::Mat& labelPicture) {
  if (p.x < 0 || p.y < 0 || p.x >= labelPicture.cols || p.y >= labelPicture.rows) return 0;
  const cv::Vec3b centre = labelPicture.at<cv::Vec3b>(p);
  int n = 0;
  for (int r = p.y - kForeignRadius; r <= p.y + kForeignRadius; ++r) {
    if (r < 0 || r >= edges.rows || r >= labelPicture.rows) continue;
    for (int c = p.x - kForeignRadius; c <= p.x + kForeignRadius; ++c) {
      if (c < 0 || c >= edges.cols || c >= labelPicture.cols || (r == p.y && c == p.x)) continue;
      if (edges.at<uchar>(r, c) == 255 && labelPicture.at<cv::Vec3b>(r, c) != centre) ++n;
    }
  }
  return n;
}

void removeSmallComponent(cv::Mat& edges, cv::Point p, int minComponentPixels) {
  if (p.x < 0 || p.y < 0 || p.x >= edges.cols || p.y >= edges.rows) return;
  if (edges.type() == CV_8UC1 && onlyZeroAnd255(edges)) {
    removeSmallComponentBinary(edges, p, minComponentPixels);
  } else {
    removeSmallComponentAny(edges, p, minComponentPixels);
  }
}

cv::Mat pruneLooseFragments(const cv::Mat& edges, const cv::Mat& shortMap, const cv::Mat& labelPicture,
                            int minComponentPixels) {
  const cv::Mat ends = markEndpoints(shortMap);
  // Mark first (on the unchanged picture), remove afterwards.
  std::vector<cv::Point> marked;
  for (int i = kPruneMargin; i < ends.rows - kPruneMargin; ++i) {
    const uchar* e = ends.ptr<uchar>(i);
    for (int j = kPruneMargin; j < ends.cols - kPruneMargin; ++j)
      if (e[j] == 255 && countForeignNeighbours(edges, cv::Point(j, i), labelPicture) < 2) marked.emplace_back(j, i);
  }
  cv::Mat out = edges.clone();
  const bool allInside = std::all_of(marked.begin(), marked.end(), [&](const cv::Point& p) {
    return detail::insidePicture(out, p.y, p.x);
  });
  if (allInside && out.type() == CV_8UC1 && onlyZeroAnd255(out)) {
    removeSmallComponentsOnce(out, marked, minComponentPixels);
  } else {
    // Other values take part in the fill-and-clear of every point (and a point
    // outside the picture fails in the fill): no shortcut.
    for (const cv::Point& p : marked) removeSmallComponentAny(out, p, minComponentPixels);
  }
  return out;
}

}  // namespace photoline::contours
