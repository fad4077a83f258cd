// The product from the studio cut-out, where its backdrop model fits.
#include <algorithm>

#include <opencv2/imgproc.hpp>

#include "StudioLift/StudioLift.h"
#include "listing.h"

namespace photoline::listing {

namespace {

constexpr double kLeastQuality = 0.5;  // a poorer backdrop fit falls back to the listing's own measure

}  // namespace

ProductFacts studioProduct(const cv::Mat& bgr) {
  ProductFacts facts;
  const studio_cutout::StudioCutout cut = studio_cutout::cutOutStudio(bgr);
  facts.quality = cut.quality;
  if (!cut.found || cut.quality < kLeastQuality || cut.alpha.empty() || cut.box.area() <= 0) return facts;
  facts.found = true;
  facts.touchesEdge = cut.touchesEdge;
  facts.source = "cutout";
  facts.mask = cut.alpha >= 128;
  if (!cut.shadow.empty()) facts.shadow = cut.shadow.clone();
  facts.box = cv::boundingRect(facts.mask);
  if (facts.box.area() <= 0) return ProductFacts{};
  facts.area = static_cast<double>(cv::countNonZero(facts.mask)) / (static_cast<double>(bgr.cols) * bgr.rows);
  facts.fill = std::max(static_cast<double>(facts.box.width) / bgr.cols, static_cast<double>(facts.box.height) / bgr.rows);
  return facts;
}

}  // namespace photoline::listing
