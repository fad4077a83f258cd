// Stages not measured yet.
#include "listing.h"

namespace photoline::listing {

OverlayFacts measureOverlays(const cv::Mat&, const ProductFacts&, const ListingInput&) { return {}; }
ColourFacts measureColour(const ListingInput&) { return {}; }
DecodeFacts measureDecode(const ListingInput&) { return {}; }

}  // namespace photoline::listing
