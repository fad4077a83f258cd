#include <opencv2/imgproc.hpp>

#include "contours/edge_repair.h"

namespace photoline::contours {

namespace {

// Value the flood fill gives to the component it measures.
constexpr int kFillValue = 100;
// Half width of the window searched for other contours around an endpoint.
constexpr int kForeignRadius = 3;
// Margin of the endpoints that are tested.
constexpr int kPruneMargin = 4;

bool onlyZeroAnd255(const cv::Mat& m) {
  for (int r = 0; r < m.rows; ++r) {
    const uchar* p = m.ptr<uchar>(r);
    for (int c = 0; c < m.cols; ++c)
      if (p[c] != 0 && p[c] != 255) return false;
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
  if (onlyZeroAnd255(edges)) {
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
  const bool binary = onlyZeroAnd255(out);  // stays true: removal only clears pixels
  for (const cv::Point& p : marked) {
    if (binary) {
      removeSmallComponentBinary(out, p, minComponentPixels);
    } else {
      removeSmallComponentAny(out, p, minComponentPixels);
    }
  }
  return out;
}

}  // namespace photoline::contours
