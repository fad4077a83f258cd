/*
 * A single top-down, left-to-right pass gives provisional labels; similar neighbours can still end
 * up with different ones, which findLabelFamilies joins later.
 */
#include "plain_background.h"

namespace photoline::plain_background {

int labelRegions(const cv::Mat& padded, int tolerance, cv::Mat& labels) {
  labels = cv::Mat::zeros(padded.size(), CV_32SC1);
  int last = 0;
  for (int y = 1; y < padded.rows - 1; ++y) {
    const uchar* above = padded.ptr<uchar>(y - 1);
    const uchar* here = padded.ptr<uchar>(y);
    const int* labelAbove = labels.ptr<int>(y - 1);
    int* label = labels.ptr<int>(y);
    for (int x = 1; x < padded.cols - 1; ++x) {
      const uchar* p = here + 3 * x;
      // Similarity chains from neighbour to neighbour: at tolerance 10, grey values 8 then 16
      // starting the top row both get the frame's 0.
      if (similarPixels(p, above + 3 * (x - 1), tolerance))
        label[x] = labelAbove[x - 1];
      else if (similarPixels(p, above + 3 * x, tolerance))
        label[x] = labelAbove[x];
      else if (similarPixels(p, above + 3 * (x + 1), tolerance))
        label[x] = labelAbove[x + 1];
      else if (similarPixels(p, here + 3 * (x - 1), tolerance))
        label[x] = label[x - 1];
      else
        label[x] = ++last;
    }
  }
  // Stays 0 when every pixel joined the frame.
  return last;
}

}  // namespace photoline::plain_background
