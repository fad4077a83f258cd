/*
 * Places a cut-out product on a white square together with its alpha, and later measures an
 * encoded file against that alpha. frameCutout scales picture and alpha to the same size, centres
 * both, then uses the alpha to force each pixel to exact white or below it. checkAgainstMask
 * relies on that split: after decoding, exact white inside the product or dark pixels far outside
 * it are counted as damage.
 */
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "Downsizer/Downsizer.h"
#include "common/paths.h"
#include "prepare.h"

namespace photoline::prepare {

Framed frameCutout(const Cutout& cutout, const cv::Rect& box, int productSide, int side,
                   const std::string& scratchDir) {
  Framed framed;
  const cv::Mat crop = cutout.onWhite(box);
  const cv::Mat cropAlpha = cutout.alpha(box);
  const int longer = std::max(box.width, box.height);
  cv::Mat scaled, scaledAlpha;
  if (productSide == longer) {
    scaled = crop;
    scaledAlpha = cropAlpha;
  } else if (productSide < longer) {
    const std::string scratch = joinPath(scratchDir, "product.bmp");
    std::wstring wide = widenPath(scratch);
    // A result other than 1, or a scratch file that cannot be read back, returns framed with an
    // empty square, which the caller tests.
    if (Downsizer(crop.clone(), wide.data(), productSide, zkResamplingArea) != 1) return framed;
    scaled = cv::imread(scratch, cv::IMREAD_COLOR);
    if (scaled.empty()) return framed;
    // The alpha takes its size from the picture read back, not from a calculation of its own, so
    // the two cannot differ by a rounded pixel.
    cv::resize(cropAlpha, scaledAlpha, scaled.size(), 0, 0, cv::INTER_AREA);
  } else {
    const double scale = static_cast<double>(productSide) / longer;
    const cv::Size target(std::max(1, static_cast<int>(std::lround(box.width * scale))),
                          std::max(1, static_cast<int>(std::lround(box.height * scale))));
    cv::resize(crop, scaled, target, 0, 0, cv::INTER_CUBIC);
    cv::resize(cropAlpha, scaledAlpha, target, 0, 0, cv::INTER_CUBIC);
    // Enlarging spreads every edge over `scale` pixels: an unsharp mask of
    // that reach gives the enlarged product back the crispness the photo had.
    cv::Mat blurred;
    cv::GaussianBlur(scaled, blurred, cv::Size(), kSharpenReach * scale);
    // Computes 2 * scaled - blurred, clipped to 0..255: a pixel of 100 whose surroundings blur to
    // 120 becomes 80. The alpha is left unsharpened.
    cv::addWeighted(scaled, 1.0 + kSharpenAmount, blurred, -kSharpenAmount, 0.0, scaled);
  }
  framed.square = cv::Mat(side, side, CV_8UC3, cv::Scalar(255, 255, 255));
  framed.alpha = cv::Mat::zeros(side, side, CV_8UC1);
  // An odd remainder goes to the right or bottom: side 1000 with a width of 801 leaves 99 pixels
  // left and 100 right. The scaled picture must fit in side, which frameSizes ensures.
  const cv::Rect at((side - scaled.cols) / 2, (side - scaled.rows) / 2, scaled.cols, scaled.rows);
  framed.placed = at;
  scaled.copyTo(framed.square(at));
  scaledAlpha.copyTo(framed.alpha(at));
  framed.square.setTo(cv::Scalar(255, 255, 255), framed.alpha < kBackdropAlpha);
  // Product pixels stay visibly product: a white bottle's 254 never becomes
  // the backdrop's 255 through encoding.
  const cv::Mat product = framed.alpha >= 128;
  // This threshold of 128 equals kBackdropAlpha, so each pixel is either 255 throughout or at most
  // 253. Raising only kBackdropAlpha would whiten some product pixels and then cap them to 253.
  cv::Mat capped = cv::min(framed.square, cv::Scalar::all(kProductCeiling));
  capped.copyTo(framed.square, product);
  return framed;
}

MaskCheck checkAgainstMask(const cv::Mat& decoded, const cv::Mat& framedAlpha) {
  MaskCheck check;
  if (decoded.size() != framedAlpha.size() || decoded.type() != CV_8UC3) {
    // A file that did not decode, or has another size, counts as wholly lost, which is above
    // kMaxProductLost.
    check.productLost = 1;
    return check;
  }
  cv::Mat channels[3];
  cv::split(decoded, channels);
  const cv::Mat darkest = cv::min(cv::min(channels[0], channels[1]), channels[2]);
  const cv::Mat white = darkest == 255;
  const cv::Mat product = framedAlpha >= 128;
  cv::Mat near;
  // A 7 x 7 square reaches 3 pixels each way, so the soft rim and the coding noise beside it count
  // neither as product nor as backdrop.
  cv::dilate(framedAlpha > 0, near, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(7, 7)));
  const cv::Mat backdrop = ~near;
  const double productCount = cv::countNonZero(product), backdropCount = cv::countNonZero(backdrop);
  if (productCount > 0) check.productLost = cv::countNonZero(product & white) / productCount;
  // With 1,000,000 backdrop pixels, 6,000 at 240 or below give 0.006, over the limit of 0.005.
  // Without backdrop the share stays 0.
  if (backdropCount > 0) check.backdropLeft = cv::countNonZero(backdrop & (darkest <= kProductLevel)) / backdropCount;
  return check;
}

}  // namespace photoline::prepare
