#include <cstdint>
#include <exception>

#include <opencv2/imgproc.hpp>

#include "BagPlacer/BagPlacer.h"
#include "bag_alignment.h"

namespace {

constexpr int kDefaultMargin = 15;
// Result for an image the measurement cannot use.
constexpr int kUnsupportedImage = -2;
// Scales this close to 1 keep the picture's size and rescale the margin instead.
constexpr double kUnitScale = 1.001;
// Bias subtracted from the right-hand distance.
constexpr double kRightBias = 5.0;

}  // namespace

// An image the measurement cannot use (samples wider than 8 bits) or a run out
// of memory is refused like an unsupported channel count, rect untouched: no
// OpenCV error reaches the caller.
int AligmentForBags(cv::Mat image, wchar_t* /*path*/, int margin, int workingWidth, RECT& rect) try {
  using namespace photoline::bag_alignment;
  if (margin < 0) margin = kDefaultMargin;
  if (margin > workingWidth) return 1;
  // A working width of 0 leaves no picture to work on.
  if (workingWidth <= 0) return 1;
  if (image.data == nullptr || image.total() == 0) return 1;

  const BackgroundEstimate estimate = estimateBackgroundColor(image);
  if (estimate.status == -2) return -2;
  const bool colourFound = estimate.status == 0;
  BgrColor colour;  // white when no colour dominates
  if (colourFound) colour = {estimate.blue, estimate.green, estimate.red};

  const int cols = image.cols;
  const int rows = image.rows;
  const float scale = cols > workingWidth ? static_cast<float>(cols) / static_cast<float>(workingWidth) : 1.0f;
  if (static_cast<double>(scale) < kUnitScale) {
    // Product first, then truncating division (kept in 64 bits so that it cannot overflow).
    margin = static_cast<int>(static_cast<std::int64_t>(margin) * cols / workingWidth);
  }
  const int workCols = static_cast<int>(static_cast<float>(cols) / scale);
  const int workRows = static_cast<int>(static_cast<float>(rows) / scale);
  cv::Mat resized;
  cv::resize(image, resized, cv::Size(workCols, workRows), 0, 0, cv::INTER_LINEAR);
  // 1- and 4-channel pictures are converted as the colour estimate converts them.
  cv::Mat working = toThreeChannels(resized);

  cv::Mat mask;
  if (colourFound) {
    const float nearColorRatio = flattenBackground(working, colour);
    mask = maskByColor(working, colour, nearColorRatio);
  } else {
    mask = maskByLightingPlane(working);
  }

  absorbSmallIslands(mask);
  // Shrink the object by the margin.
  cv::dilate(mask, mask, cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(2 * margin + 1, 2 * margin + 1)));

  const Box box = findObjectBox(mask, margin);
  if (!box.found) {
    rect.left = rect.top = rect.right = rect.bottom = 0;
    return 0;
  }
  const int topY = scanObjectEdge(working, colour, box, EdgeSide::Top);
  const int bottomY = scanObjectEdge(working, colour, box, EdgeSide::Bottom);
  const int leftX = scanObjectEdge(working, colour, box, EdgeSide::Left);
  const int rightX = scanObjectEdge(working, colour, box, EdgeSide::Right);

  // Back to the caller's pixels: single-precision products, truncated toward zero.
  rect.left = static_cast<int>(static_cast<double>(static_cast<float>(leftX) * scale) + 0.5);
  rect.top = static_cast<int>(static_cast<double>(static_cast<float>(topY) * scale) + 0.5);
  rect.right = cols - static_cast<int>(static_cast<double>(static_cast<float>(rightX) * scale) + kRightBias);
  rect.bottom = rows - static_cast<int>(static_cast<double>(static_cast<float>(bottomY) * scale) + 0.5);
  return 0;
} catch (const std::exception&) {
  return kUnsupportedImage;
}
