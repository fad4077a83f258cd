#include "exposure.h"

namespace photoline::exposure {

// Grey values at or above this are nearly white, below the other nearly black.
constexpr int kBrightFrom = 253;
constexpr int kDarkBelow = 25;

ExtremeTables countExtremes(const cv::Mat& grey) {
  ExtremeTables tables;
  for (int r = 0; r < grey.rows; ++r) {
    const uchar* row = grey.ptr<uchar>(r);
    for (int c = 0; c < grey.cols; ++c) {
      const uchar v = row[c];
      if (v >= kBrightFrom)
        ++tables.bright[v];
      else if (v < kDarkBelow)
        ++tables.dark[v];
    }
  }
  return tables;
}

}  // namespace photoline::exposure
