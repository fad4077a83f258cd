// photoline exposure: over- and under-exposure levels of a photo, each 0 to 100.
#include "cli.h"
#include "commands.h"

namespace photoline::cli {

// Describes the exposure subcommand: one photo, no options, and a handler made from
// runPhotoCommand and exposureJson, where the measuring is done. A refused layout is documented as
// result 1 with null levels and not with zeros, so that a reader of the record can tell a photo
// that was not measured from one whose levels really are 0.
Command exposureCommand() {
  return {"exposure", "PHOTO", "over- and under-exposure levels of a photo, each 0 to 100", {}, 1, 1,
          runPhotoCommand<inspect::exposureJson>,
          {{"result", "integer", "0 measured; 1 the layout is refused (four- or two-channel, or not 8-bit): levels null"},
           {"over", "integer|null", "over-exposure 0..100, from the share of nearly white pixels (253..255); null "
                                    "when result is 1"},
           {"under", "integer|null", "under-exposure 0..100, from the share of nearly black pixels (0..24); null "
                                     "when result is 1"}},
          "The photo is read as stored: 8-bit grey or colour is measured, a photo with alpha or 16-bit samples is "
          "refused with result 1.",
          "  $ photoline exposure shoe.jpg\n  {\"result\": 0, \"over\": 3, \"under\": 0}"};
}

const CommandRegistration kExposureCommand{130, exposureCommand};

}  // namespace photoline::cli
