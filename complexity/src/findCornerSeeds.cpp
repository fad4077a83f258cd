#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include <opencv2/imgproc.hpp>

#include "complexity.h"

namespace photoline::complexity {

namespace {

// Side of the square block tested at each corner.
constexpr int kBlockSide = 30;
// A block is uniform when no value differs from its corner pixel by more.
constexpr int kUniformTolerance = 20;
// Two corner means are near when they differ by less.
constexpr int kNearDifference = 10;
// Means of blocks that are not uniform: negative and 100 apart, so they are
// never near anything.
constexpr int kMarkTl = -100;
constexpr int kMarkTr = -200;
constexpr int kMarkBr = -300;
constexpr int kMarkBl = -400;

// Mean of the block, or the mark when some value differs from the reference
// by more than the tolerance. The block is clipped to the picture: a picture
// smaller than the block is averaged over the pixels it has.
int blockMean(const cv::Mat& grey, cv::Rect block, cv::Point reference, int mark) {
  block &= cv::Rect(0, 0, grey.cols, grey.rows);
  const int ref = grey.at<uchar>(reference);
  long sum = 0;
  for (int r = block.y; r < block.y + block.height; ++r) {
    const uchar* row = grey.ptr<uchar>(r);
    for (int c = block.x; c < block.x + block.width; ++c) {
      if (std::abs(row[c] - ref) > kUniformTolerance) return mark;
      sum += row[c];
    }
  }
  const long count = static_cast<long>(block.area());  // 900 for a full block
  return count > 0 ? static_cast<int>(sum / count) : mark;
}

bool near(int a, int b) { return std::abs(a - b) < kNearDifference; }

}  // namespace

void findCornerSeeds(const cv::Mat& workImage, bool& tl, bool& tr, bool& bl, bool& br) {
  tl = tr = bl = br = false;
  cv::Mat grey;
  cv::cvtColor(workImage.clone(), grey, cv::COLOR_BGR2GRAY);
  const int rows = grey.rows;
  const int cols = grey.cols;
  const int mTl = blockMean(grey, {0, 0, kBlockSide, kBlockSide}, {0, 0}, kMarkTl);
  const int mTr = blockMean(grey, {cols - kBlockSide, 0, kBlockSide, kBlockSide}, {cols - 1, 0}, kMarkTr);
  const int mBr =
      blockMean(grey, {cols - kBlockSide, rows - kBlockSide, kBlockSide, kBlockSide}, {cols - 1, rows - 1}, kMarkBr);
  const int mBl = blockMean(grey, {0, rows - kBlockSide, kBlockSide, kBlockSide}, {0, rows - 1}, kMarkBl);
  std::printf("tl %d  tr %d  bl %d br %d", mTl, mTr, mBl, mBr);

  tl = near(mTl, mBl) || near(mTl, mBr) || near(mTl, mTr);
  tr = near(mTl, mTr) || near(mTr, mBr) || near(mTr, mBl);
  bl = near(mTl, mBl) || near(mTr, mBl) || near(mBl, mBr);
  br = near(mTl, mBr) || near(mTr, mBr) || near(mBl, mBr);
  std::printf("tl %d  tr %d  bl %d br %d", tl ? 1 : 0, tr ? 1 : 0, bl ? 1 : 0, br ? 1 : 0);

  if (!tl && !tr && !bl && !br) {
    // The brightest uniform corner; the first of equal means; tl when no mean is above 0.
    bool* choice = &tl;
    int best = 0;
    const std::pair<int, bool*> order[] = {{mTl, &tl}, {mTr, &tr}, {mBl, &bl}, {mBr, &br}};
    for (const auto& [mean, flag] : order) {
      if (mean > best) {
        best = mean;
        choice = flag;
      }
    }
    *choice = true;
  }
}

}  // namespace photoline::complexity
