// The listing key: what the listing rules judge (the product, its backdrop, a
// drawn frame, the product's sharpness, overlays, the colour profile by its
// content, whether the file decoded whole), measured once per photo.
#ifdef PHOTOLINE_HAS_ListingMeasures
#include "ListingMeasures/ListingMeasures.h"
#include "inspect.h"

namespace photoline::inspect {

// The photo as stored (alpha laid on white by the measures), grey made colour
// and 16-bit made 8-bit.
Json listingJson(Photo& photo) {
  listing::ListingInput input;
  input.path = photo.path();
  return Json::fromLibrary(listing::listingJson(listing::measureListing(photo.eightBit(), input)));
}

namespace {
BatchCheck listingCheck() { return {"listing", photoCheck<listingJson>, false, PhotoForm::kUnchanged}; }
}  // namespace

const CheckRegistration kListingCheck{105, listingCheck};

}  // namespace photoline::inspect
#endif
