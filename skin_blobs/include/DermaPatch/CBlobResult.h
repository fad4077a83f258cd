#pragma once
// Blob collection: the 8-connected regions of non-zero pixels of a two-valued
// image, each with its outer contour and the contours of its holes. Blobs keep
// the order in which a raster scan (rows top to bottom, each row left to right)
// meets their first pixel. Everything is defined here, so every library that
// hands a collection to another uses the same type and the same allocator.
#include <algorithm>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

class CBlob {
 public:
  using Contour = std::vector<cv::Point>;

  CBlob() = default;
  // Area and bounding box are measured once, here.
  CBlob(Contour outer, std::vector<Contour> holes) : outer_(std::move(outer)), holes_(std::move(holes)) {
    // Polygon area through the boundary-pixel centres: a filled w x h
    // rectangle measures (w - 1) x (h - 1); each hole takes its own area off.
    area_ = outer_.empty() ? 0.0 : cv::contourArea(outer_);
    for (const Contour& hole : holes_)
      if (!hole.empty()) area_ -= cv::contourArea(hole);
    if (!outer_.empty()) {
      int minX = outer_[0].x, maxX = outer_[0].x, minY = outer_[0].y, maxY = outer_[0].y;
      for (const cv::Point& p : outer_) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
      }
      // Extent without + 1: a blob spanning 21 columns is 20 wide.
      box_ = cv::Rect(minX, minY, maxX - minX, maxY - minY);
    }
  }

  double Area() const { return area_; }
  // x, y: smallest column and row of the outer contour; width, height: largest minus smallest.
  const cv::Rect& GetBoundingBox() const { return box_; }
  // Every boundary pixel of the region, in tracing order.
  const Contour& GetExternalContour() const { return outer_; }
  const std::vector<Contour>& GetInternalContours() const { return holes_; }

 private:
  Contour outer_;
  std::vector<Contour> holes_;
  double area_ = 0.0;
  cv::Rect box_;
};

class CBlobResult {
 public:
  CBlobResult() = default;

  // Label an 8-bit one-channel image: non-zero pixels are foreground, 0 is background.
  explicit CBlobResult(const cv::Mat& binary) {
    CV_Assert(binary.empty() || binary.type() == CV_8UC1);
    if (binary.empty()) return;
    std::vector<CBlob::Contour> contours;
    std::vector<cv::Vec4i> hierarchy;
    // Two levels: outer boundaries, and under each the boundaries of its holes.
    cv::findContours(binary, contours, hierarchy, cv::RETR_CCOMP, cv::CHAIN_APPROX_NONE);
    struct Outer {
      cv::Point first;  // the region's first pixel in raster order
      int index;
    };
    std::vector<Outer> outers;
    for (std::size_t i = 0; i < contours.size(); ++i) {
      if (hierarchy[i][3] >= 0 || contours[i].empty()) continue;
      cv::Point first = contours[i][0];
      for (const cv::Point& p : contours[i])
        if (p.y < first.y || (p.y == first.y && p.x < first.x)) first = p;
      outers.push_back({first, static_cast<int>(i)});
    }
    std::sort(outers.begin(), outers.end(), [](const Outer& a, const Outer& b) {
      return a.first.y != b.first.y ? a.first.y < b.first.y : a.first.x < b.first.x;
    });
    blobs_.reserve(outers.size());
    for (const Outer& o : outers) {
      std::vector<CBlob::Contour> holes;
      for (int c = hierarchy[o.index][2]; c >= 0; c = hierarchy[c][0]) holes.push_back(std::move(contours[c]));
      blobs_.emplace_back(std::move(contours[o.index]), std::move(holes));
    }
  }

  int GetNumBlobs() const { return static_cast<int>(blobs_.size()); }

  // The blob at index; std::out_of_range outside 0 .. GetNumBlobs() - 1.
  const CBlob& GetBlob(int index) const { return blobs_[checkedIndex(index)]; }
  CBlob& GetBlob(int index) { return blobs_[checkedIndex(index)]; }

  // Append a copy of a blob.
  void AddBlob(const CBlob& blob) { blobs_.push_back(blob); }

  // Keep, in order, the blobs whose area is at least minArea.
  void FilterByMinArea(double minArea) {
    blobs_.erase(std::remove_if(blobs_.begin(), blobs_.end(),
                                [minArea](const CBlob& b) { return b.Area() < minArea; }),
                 blobs_.end());
  }

  void ClearBlobs() { blobs_.clear(); }

 private:
  std::size_t checkedIndex(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= blobs_.size())
      throw std::out_of_range("CBlobResult: blob index " + std::to_string(index) + " out of range");
    return static_cast<std::size_t>(index);
  }
  std::vector<CBlob> blobs_;
};
