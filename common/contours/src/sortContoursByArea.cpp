#include <opencv2/imgproc.hpp>

#include "contours/contour_utils.h"

namespace photoline::contours {

double contourAreaOf(const Contour& contour) { return cv::contourArea(contour, false); }

namespace {

// Moves larger contours from the left into a hole on the right and smaller
// ones from the right into a hole on the left; contours whose area equals the
// pivot's are never moved by the comparisons. Areas are cached beside the
// contours so that every comparison reads the same value.
int partition(ContourList& c, std::vector<double>& area, int lo, int hi) {
  Contour pivot = c[hi];
  const double pivotArea = area[hi];
  int i = lo - 1;
  int j = hi;
  for (;;) {
    ++i;
    if (i == j) break;
    if (area[i] > pivotArea) {
      c[j] = c[i];
      area[j] = area[i];
      bool met = false;
      for (;;) {
        --j;
        if (j == i) {
          met = true;
          break;
        }
        if (area[j] < pivotArea) {
          c[i] = c[j];
          area[i] = area[j];
          break;
        }
      }
      if (met) break;
    }
  }
  c[j] = std::move(pivot);
  area[j] = pivotArea;
  return j;
}

void sortRange(ContourList& c, std::vector<double>& area, int lo, int hi) {
  do {
    const int p = partition(c, area, lo, hi);
    if (lo < p - 1) sortRange(c, area, lo, p - 1);
    lo = p + 1;
  } while (lo < hi);
}

}  // namespace

void sortContoursByArea(ContourList& contours) {
  const int n = static_cast<int>(contours.size());
  if (n < 2) return;
  std::vector<double> area(contours.size());
  for (std::size_t k = 0; k < contours.size(); ++k) area[k] = contourAreaOf(contours[k]);
  sortRange(contours, area, 0, n - 1);
}

}  // namespace photoline::contours
