// Stages not measured yet.
#include "listing.h"

namespace photoline::listing {

// Each of these four stages ignores its arguments and returns a value-initialised record, so
// callers see only the fields' defaults.
ProductFacts measureProduct(const cv::Mat&, const ListingInput&) { return {}; }
BackdropFacts measureBackdrop(const cv::Mat&, const ProductFacts&, const ListingInput&) { return {}; }
FrameFacts measureFrame(const cv::Mat&) { return {}; }
SharpnessFacts measureSharpness(const cv::Mat&, const ProductFacts&) { return {}; }

}  // namespace photoline::listing
