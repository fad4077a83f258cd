/*
 * Frames a product that has no alpha, telling background from product by brightness alone.
 * frameSizes settles the square's side and the product's longer side; frameProduct crops, scales
 * and centres the product with those numbers, then has snapBackground turn the near-white
 * surroundings into exact white.
 */
#include <algorithm>
#include <cmath>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "Downsizer/Downsizer.h"
#include "common/paths.h"
#include "prepare.h"

namespace photoline::prepare {

// Near white: every channel above the product level.
constexpr int kNearWhite = kProductLevel + 1;

void snapBackground(cv::Mat& square) {
  cv::Mat channels[3];
  cv::split(square, channels);
  cv::Mat darkest = cv::min(cv::min(channels[0], channels[1]), channels[2]);
  // The darkest channel decides: (241, 250, 255) is near white, (255, 255, 240) is product.
  cv::Mat nearWhite = darkest >= kNearWhite;  // 255 / 0
  // Flood the near-white ring from the square's edge: what it reaches is
  // background; near-white pixels the product encloses keep their colour.
  cv::Mat reached = cv::Mat::zeros(square.rows + 2, square.cols + 2, CV_8U);
  // The mask is one pixel larger on each side, as floodFill requires, hence the + 1. Only the mask
  // is marked, with 1, so nearWhite stays intact for later seeds. Four-way connection keeps the
  // flood from slipping through a diagonal gap in an outline.
  for (int x = 0; x < square.cols; ++x)
    for (int y : {0, square.rows - 1})
      if (nearWhite.at<uchar>(y, x) && !reached.at<uchar>(y + 1, x + 1))
        cv::floodFill(nearWhite, reached, cv::Point(x, y), 0, nullptr, 0, 0, 4 | cv::FLOODFILL_MASK_ONLY | (1 << 8));
  for (int y = 0; y < square.rows; ++y)
    for (int x : {0, square.cols - 1})
      if (nearWhite.at<uchar>(y, x) && !reached.at<uchar>(y + 1, x + 1))
        cv::floodFill(nearWhite, reached, cv::Point(x, y), 0, nullptr, 0, 0, 4 | cv::FLOODFILL_MASK_ONLY | (1 << 8));
  // Cuts off the mask's extra border so that it matches the square in size.
  square.setTo(cv::Scalar(255, 255, 255), reached(cv::Rect(1, 1, square.cols, square.rows)));
}

cv::Mat frameProduct(const cv::Mat& source, const cv::Rect& box, int productSide, int side,
                     const std::string& scratchDir) {
  // A view into source, not a copy; the pixels are copied only into the square, so snapBackground
  // leaves source unchanged.
  const cv::Mat crop = source(box);
  const int longer = std::max(box.width, box.height);
  cv::Mat scaled;
  if (productSide == longer) {
    scaled = crop;
  } else if (productSide < longer) {
    // Shrink with the suite's own area resampling (through a lossless scratch file).
    const std::string scratch = joinPath(scratchDir, "product.bmp");
    std::wstring wide = widenPath(scratch);
    if (Downsizer(crop.clone(), wide.data(), productSide, zkResamplingArea) != 1) return cv::Mat();
    scaled = cv::imread(scratch, cv::IMREAD_COLOR);
    if (scaled.empty()) return cv::Mat();
  } else {
    const double scale = static_cast<double>(productSide) / longer;
    const cv::Size target(std::max(1, static_cast<int>(std::lround(box.width * scale))),
                          std::max(1, static_cast<int>(std::lround(box.height * scale))));
    cv::resize(crop, scaled, target, 0, 0, cv::INTER_CUBIC);
  }
  cv::Mat square(side, side, CV_8UC3, cv::Scalar(255, 255, 255));
  // Centred: the two margins of each axis differ by at most one pixel.
  const int x = (side - scaled.cols) / 2, y = (side - scaled.rows) / 2;
  scaled.copyTo(square(cv::Rect(x, y, scaled.cols, scaled.rows)));
  // Runs after placing, because the white margins carry the flood from the square's edge to the
  // product.
  snapBackground(square);
  return square;
}

FrameSizes frameSizes(int longer, int size, double fill, bool upscale) {
  FrameSizes sizes;
  // With size 1000 and fill 0.85, wanted is 850. A product 1200 long shrinks to 850 on a side of
  // 1000. One 425 long without upscale stays 425 on a side of 425 / 0.85 = 500, and sizeMet turns
  // false. The caller must have checked that fill is above 0.
  const int wanted = std::max(1, static_cast<int>(std::lround(fill * size)));
  sizes.side = size;
  sizes.productSide = wanted;
  if (longer < wanted && !upscale) {
    sizes.productSide = longer;
    sizes.side = std::max(longer, static_cast<int>(std::lround(longer / fill)));
    sizes.sizeMet = false;
  }
  return sizes;
}

}  // namespace photoline::prepare
