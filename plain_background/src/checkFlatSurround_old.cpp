#include "FlatSurround/FlatSurround.h"

#include <opencv2/core.hpp>

#include "plain_background.h"

namespace {

constexpr int kUnsupportedImage = -1;

}  // namespace

int checkFlatSurround_old(cv::Mat image, wchar_t* /*path*/, int tolerance) {
  using namespace photoline::plain_background;
  cv::Mat bgr;
  if (!toThreeChannels(image, bgr)) return kUnsupportedImage;
  // Only the low 8 bits count, the same for all three channels (256 behaves as 0).
  const int byteTolerance = static_cast<int>(static_cast<unsigned>(tolerance) & 0xFFu);

  // A one-pixel black frame: dark pixels along the border join its label 0.
  cv::Mat padded;
  cv::copyMakeBorder(bgr, padded, 1, 1, 1, 1, cv::BORDER_CONSTANT, cv::Scalar(0, 0, 0));
  cv::Mat labels;
  const int lastLabel = labelRegions(padded, byteTolerance, labels);
  RegionStatistics regions =
      measureRegions(padded, labels, findLabelFamilies(padded, labels, byteTolerance, lastLabel));
  if (!regions.anyAbove) return 0;
  return scoreColourFamilies(regions, static_cast<std::int64_t>(padded.rows) * padded.cols);
}
