#include "FlatSurround/FlatSurround.h"

#include <algorithm>

#include "plain_background.h"

namespace {

using namespace photoline::plain_background;

constexpr int kUnsupportedImage = -1;
// A border stage from this score on decides; 10 to 49 is reported as 50.
constexpr int kBorderDecides = 10;
constexpr int kPlainScore = 50;
// Grid-stage scores from 40 to 49 are reported as 50.
constexpr int kGridRaisedFrom = 40;

}  // namespace

int checkFlatSurround(cv::Mat image, wchar_t* /*path*/, int /*option*/, cv::Mat& surroundMask) {
  cv::Mat bgr;
  if (!toThreeChannels(image, bgr)) {
    surroundMask = cv::Mat();
    return kUnsupportedImage;
  }
  const int border = measureSurround(bgr, makeSamplePoints(bgr.cols, bgr.rows, kBorderPointCount), surroundMask);
  if (border >= kBorderDecides) return std::max(border, kPlainScore);
  const int grid = measureSurround(bgr, makeSamplePoints(bgr.cols, bgr.rows, kGridPointCount), surroundMask);
  if (grid >= kGridRaisedFrom && grid < kPlainScore) return kPlainScore;
  return grid;
}
