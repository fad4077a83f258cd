/*
 * Peels edge lines by one round of two sub-iterations, the second working on the first's result;
 * the picture's outermost rows and columns are never cleared.
 */
#include "contours/edge_repair.h"

namespace photoline::contours {

namespace {

// One Zhang-Suen sub-iteration: mark on a separate picture, clear after the scan.
void thinningIteration(cv::Mat& img, int iter) {
  cv::Mat marker = cv::Mat::zeros(img.size(), CV_8UC1);
  for (int i = 1; i < img.rows - 1; ++i) {
    const uchar* up = img.ptr<uchar>(i - 1);
    const uchar* mid = img.ptr<uchar>(i);
    const uchar* down = img.ptr<uchar>(i + 1);
    uchar* mark = marker.ptr<uchar>(i);
    for (int j = 1; j < img.cols - 1; ++j) {
      if (mid[j] == 0) continue;  // marking an empty pixel would clear nothing
      const int p2 = up[j], p3 = up[j + 1], p4 = mid[j + 1], p5 = down[j + 1];
      const int p6 = down[j], p7 = down[j - 1], p8 = mid[j - 1], p9 = up[j - 1];
      // Counts 0-to-1 steps around the ring; exactly one means the set neighbours form a single
      // run, so clearing the centre does not split them.
      const int a = (p2 == 0 && p3 == 1) + (p3 == 0 && p4 == 1) + (p4 == 0 && p5 == 1) + (p5 == 0 && p6 == 1) +
                    (p6 == 0 && p7 == 1) + (p7 == 0 && p8 == 1) + (p8 == 0 && p9 == 1) + (p9 == 0 && p2 == 1);
      const int b = p2 + p3 + p4 + p5 + p6 + p7 + p8 + p9;
      // Pass 0 needs p4 or p6 empty, or both p2 and p8; pass 1 mirrors this.
      const int m1 = iter == 0 ? (p2 * p4 * p6) : (p2 * p4 * p8);
      const int m2 = iter == 0 ? (p4 * p6 * p8) : (p2 * p6 * p8);
      if (a == 1 && b >= 2 && b <= 6 && m1 == 0 && m2 == 0) mark[j] = 1;
    }
  }
  // ~marker is 254 or 255, so this clears only bit 0, enough because img holds 0/1.
  img &= ~marker;
}

}  // namespace

void thinOnce(cv::Mat& edges) {
  cv::Mat img;
  edges.convertTo(img, CV_8U, 1.0 / 255.0);  // 0/1, rounded
  thinningIteration(img, 0);
  thinningIteration(img, 1);
  img.convertTo(edges, CV_8U, 255.0);
}

}  // namespace photoline::contours
