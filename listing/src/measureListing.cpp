#include "ListingMeasures/ListingMeasures.h"

#include <exception>

#include "listing.h"

namespace photoline::listing {

ListingFacts measureListing(const cv::Mat& image, const ListingInput& input) {
  ListingFacts facts;
  try {
    const cv::Mat bgr = colourPhoto(image);
    if (!bgr.empty()) {
      facts.product = measureProduct(bgr, input);
      facts.backdrop = measureBackdrop(bgr, facts.product, input);
      facts.frame = measureFrame(bgr);
      facts.sharpness = measureSharpness(bgr, facts.product);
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
