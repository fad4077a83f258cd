#include "ListingMeasures/ListingMeasures.h"

#include <exception>

#include "listing.h"

namespace photoline::listing {

namespace {

// The listing's own measure of the product where it finds one, else the
// studio cut-out's. (Taken the other way round, the cut-out first, the
// composed calibration shots score lower: its product is less often whole and
// its fill further off; see docs/rules.md.)
ProductFacts bestProduct(const cv::Mat& bgr, const ListingInput& input) {
  ProductFacts own = measureProduct(bgr, input);
  if (own.found) return own;
  ProductFacts cut = studioProduct(bgr);
  return cut.found ? cut : own;
}

// The product looked for inside a frame, in the photo's coordinates.
ProductFacts productInside(const cv::Mat& bgr, const FrameFacts& frame, const ListingInput& input) {
  const int inset = frame.found ? frame.width + std::max(2, std::min(bgr.cols, bgr.rows) / 100) : 0;
  if (inset <= 0 || 2 * inset >= std::min(bgr.cols, bgr.rows) - 16) return bestProduct(bgr, input);
  const cv::Rect inner(inset, inset, bgr.cols - 2 * inset, bgr.rows - 2 * inset);
  ProductFacts facts = bestProduct(bgr(inner).clone(), input);
  if (!facts.found) return facts;
  cv::Mat mask(bgr.size(), CV_8U, cv::Scalar(0)), shadow(bgr.size(), CV_8U, cv::Scalar(0));
  facts.mask.copyTo(mask(inner));
  if (!facts.shadow.empty()) facts.shadow.copyTo(shadow(inner));
  facts.mask = mask;
  facts.shadow = shadow;
  facts.box.x += inset;
  facts.box.y += inset;
  facts.fill = std::max(static_cast<double>(facts.box.width) / bgr.cols, static_cast<double>(facts.box.height) / bgr.rows);
  facts.area = static_cast<double>(cv::countNonZero(mask)) / (static_cast<double>(bgr.cols) * bgr.rows);
  return facts;
}

}  // namespace

ListingFacts measureListing(const cv::Mat& image, const ListingInput& input) {
  ListingFacts facts;
  try {
    const cv::Mat bgr = colourPhoto(image);
    if (!bgr.empty()) {
      facts.frame = measureFrame(bgr);
      facts.product = productInside(bgr, facts.frame, input);
      facts.backdrop = measureBackdrop(bgr, facts.product, facts.frame, input);
      facts.sharpness = measureSharpness(bgr, facts.product);
      facts.edgeWidth = measureEdgeWidth(bgr, facts.product);
      facts.overlays = measureOverlays(bgr, facts.product, input);
    }
    facts.colour = measureColour(input);
    facts.decode = measureDecode(input);
  } catch (const std::exception&) {
    facts = ListingFacts{};
  }
  return facts;
}

}  // namespace photoline::listing
