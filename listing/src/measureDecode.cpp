// Whether the file decodes whole: the walk of its segments or chunks says
// whether the decoder had to stop early or repair (a cut-off file, a bad CRC,
// restart markers out of order), in the decoder's own words.
#include "listing.h"

namespace photoline::listing {

DecodeFacts measureDecode(const ListingInput& input) {
  DecodeFacts facts;
  if (input.path.empty()) return facts;
  const FileLayout layout = readFileLayout(input.path, false);
  if (layout.format.empty()) return facts;  // only JPEG and PNG are walked
  facts.measured = true;
  facts.complete = layout.complete && layout.warning.empty();  // cut short or repaired
  facts.warning = layout.warning;
  return facts;
}

}  // namespace photoline::listing
