#pragma once
// The stages of the listing measures.
#include "ListingMeasures/ListingMeasures.h"

namespace photoline::listing {

// The photo as 8-bit B, G, R (grey made colour, alpha laid on white).
cv::Mat colourPhoto(const cv::Mat& image);

// Stages, each filling its own section.
ProductFacts measureProduct(const cv::Mat& bgr, const ListingInput& input);
// The product from the studio cut-out; found is false when the cut-out found
// none or fits the backdrop too poorly to be trusted.
ProductFacts studioProduct(const cv::Mat& bgr);
BackdropFacts measureBackdrop(const cv::Mat& bgr, const ProductFacts& product, const FrameFacts& frame,
                              const ListingInput& input);
std::string backdropSummary(const BackdropFacts& backdrop);
FrameFacts measureFrame(const cv::Mat& bgr);
SharpnessFacts measureSharpness(const cv::Mat& bgr, const ProductFacts& product);
OverlayFacts measureOverlays(const cv::Mat& bgr, const ProductFacts& product, const ListingInput& input);
ColourFacts measureColour(const ListingInput& input);
DecodeFacts measureDecode(const ListingInput& input);

}  // namespace photoline::listing
