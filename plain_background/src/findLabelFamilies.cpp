#include "plain_background.h"

namespace photoline::plain_background {
namespace {

// Families are the connected components of the equivalent label pairs. They are
// joined as the pairs are found, in a forest whose roots are always the smallest
// label of their tree, so a root is its family's representative. No recursion and
// no list of pairs: a noisy photo gives millions of both.
class Families {
 public:
  explicit Families(int lastLabel) : parent_(static_cast<std::size_t>(lastLabel) + 1) {
    for (std::size_t i = 0; i < parent_.size(); ++i) parent_[i] = static_cast<int>(i);
  }
  int root(int a) {
    while (parent_[a] != a) {
      parent_[a] = parent_[parent_[a]];  // halve the path on the way up
      a = parent_[a];
    }
    return a;
  }
  void join(int a, int b) {
    a = root(a);
    b = root(b);
    if (a < b)
      parent_[b] = a;
    else if (b < a)
      parent_[a] = b;
  }
  // Every label's representative. A parent is never larger than its child, so one
  // ascending pass resolves them all.
  std::vector<int> representatives() {
    for (std::size_t i = 0; i < parent_.size(); ++i) parent_[i] = parent_[parent_[i]];
    return std::move(parent_);
  }

 private:
  std::vector<int> parent_;
};

}  // namespace

std::vector<int> findLabelFamilies(const cv::Mat& padded, const cv::Mat& labels, int tolerance, int lastLabel) {
  Families families(lastLabel);
  for (int y = 1; y < padded.rows - 1; ++y) {
    const uchar* above = padded.ptr<uchar>(y - 1);
    const uchar* here = padded.ptr<uchar>(y);
    const int* labelAbove = labels.ptr<int>(y - 1);
    const int* label = labels.ptr<int>(y);
    for (int x = 1; x < padded.cols - 1; ++x) {
      const uchar* p = here + 3 * x;
      const int l = label[x];
      // Upper-left, upper and left neighbours.
      if (labelAbove[x - 1] != l && similarPixels(p, above + 3 * (x - 1), tolerance)) families.join(l, labelAbove[x - 1]);
      if (labelAbove[x] != l && similarPixels(p, above + 3 * x, tolerance)) families.join(l, labelAbove[x]);
      if (label[x - 1] != l && similarPixels(p, here + 3 * (x - 1), tolerance)) families.join(l, label[x - 1]);
    }
  }
  return families.representatives();
}

}  // namespace photoline::plain_background
