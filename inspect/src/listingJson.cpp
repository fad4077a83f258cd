// The listing key: what the listing rules judge (the product, its backdrop, a
// drawn frame, the product's sharpness, overlays, the colour profile by its
// content, whether the file decoded whole), measured once per photo.
#include "ListingMeasures/ListingMeasures.h"
#include "inspect.h"

namespace photoline::inspect {

// The photo as stored (alpha laid on white by the measures), grey made colour
// and 16-bit made 8-bit.
Json listingJson(Photo& photo, const BatchOptions& options) {
  listing::ListingInput input;
  input.path = photo.path();
  if (options.listingAllowShadow) input.allowShadow = *options.listingAllowShadow;
  return listing::listingJson(listing::measureListing(photo.eightBit(), input));
}

Json listingJson(Photo& photo) { return listingJson(photo, BatchOptions{}); }

namespace {
Json listingOnPhoto(Photo& photo, const BatchOptions& options) { return listingJson(photo, options); }
BatchCheck listingCheck() { return {"listing", listingOnPhoto, false, PhotoForm::kUnchanged}; }
}  // namespace

const CheckRegistration kListingCheck{105, listingCheck};

}  // namespace photoline::inspect
