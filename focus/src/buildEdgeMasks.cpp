#include "focus.h"

namespace photoline::focus {

// Pixels this close to an edge of the working image never count as edges.
constexpr int kBand = 15;
// Strong: the equalised response above 220 or the plain one above 180.
constexpr int kStrongEqualised = 220;
constexpr int kStrongPlain = 180;
// Weak: a moderate plain response.
constexpr int kWeakLow = 11;
constexpr int kWeakHigh = 149;

EdgeMasks buildEdgeMasks(const cv::Mat& plain, const cv::Mat& equalised) {
  const int rows = plain.rows;
  const int cols = plain.cols;
  EdgeMasks masks;
  masks.strong = cv::Mat::zeros(plain.size(), CV_8UC1);
  masks.weak = cv::Mat::zeros(plain.size(), CV_8UC1);
  for (int r = kBand + 1; r < rows - kBand; ++r) {
    const uchar* a = plain.ptr<uchar>(r);
    const uchar* b = equalised.ptr<uchar>(r);
    uchar* strong = masks.strong.ptr<uchar>(r);
    uchar* weak = masks.weak.ptr<uchar>(r);
    for (int c = kBand + 1; c < cols - kBand; ++c) {
      if (b[c] > kStrongEqualised || a[c] > kStrongPlain) {
        strong[c] = kStrongValue;
        ++masks.strongCount;
      } else if (a[c] >= kWeakLow && a[c] <= kWeakHigh) {
        weak[c] = kWeakValue;
        ++masks.weakCount;
      }
    }
  }
  return masks;
}

}  // namespace photoline::focus
