// The profiles that ship with the suite. Their limits were set on real photos
// and on composed shots (see the README's table of built-in profiles).
#include <iterator>

#include "verdict.h"

namespace photoline::verdict {
namespace {

// Each entry pairs a name with JSON text that loadProfile hands to parseProfile. Names must
// differ, because builtinProfileText returns the first match, and the text must not be empty,
// because loadProfile takes "" as an unknown name and tries a file instead. The raw strings end at
// the first closing bracket directly followed by a double quote, so a reason that ends in a
// bracket needs a full stop or other character before its quote. Measure names in braces are
// filled in by evaluateVerdict when a rule fails; a misspelt one is shown as written, braces
// included.
const BuiltinProfile kBuiltins[] = {
    {"marketplace-main", R"({
  "name": "marketplace-main",
  "description": "Main image of a marketplace listing: the product alone on pure white, filling the frame, large, sharp, sRGB, JPEG or PNG.",
  "options": {"backgroundRate": {"color": [255, 255, 255], "tolerance": 0},
              "listing": {"allowShadow": true},
              "prepare": {"size": 2000, "fill": 0.9}},
  "rules": [
    {"rule": "product found", "measure": "listing.product.found", "compare": "==", "limit": true,
     "reason": "A product must stand out from a plain backdrop."},
    {"rule": "product whole", "measure": "listing.product.whole", "compare": "==", "limit": true,
     "reason": "The product must be shown whole: no edge of the picture may cut it."},
    {"rule": "white background", "measure": "listing.backdrop.atLeast253", "compare": ">=", "limit": 0.7,
     "reason": "{listing.backdrop.summary}: the backdrop around the product must be pure white (255, 255, 255); a soft contact shadow is allowed."},
    {"rule": "product fills the frame", "measure": "listing.product.fill", "compare": ">=", "limit": 0.85,
     "reason": "The product must fill at least 85 % of the frame along its longer side."},
    {"rule": "longest side", "measure": "longestSide", "compare": ">=", "limit": 1000,
     "reason": "The image must be at least 1000 pixels on its longest side so that buyers can zoom."},
    {"rule": "no border", "measure": "listing.frame.found", "compare": "==", "limit": false,
     "reason": "No border or frame around the picture."},
    {"rule": "sharp focus", "measure": "listing.sharpness.edgeWidth", "compare": "<=", "limit": 1.5,
     "reason": "The product must be in sharp focus (its sharpest edges spread like a blur of {listing.sharpness.edgeWidth} px, at most 1.5).", "skipWhenAbsent": true},
    {"rule": "colour profile", "measure": "listing.colour.srgb", "compare": "==", "limit": true,
     "reason": "Colours are shown as sRGB: the image carries a profile that renders as sRGB (found: {listing.colour.kind}), or none.",
     "skipWhenAbsent": true},
    {"rule": "file format", "measure": "format", "compare": "in", "limit": ["jpeg", "png"],
     "reason": "The file must be a JPEG or a PNG."},
    {"rule": "no watermark", "measure": "watermark.result", "compare": "<", "limit": 10,
     "reason": "No watermark or logo over the picture (checked against the mark given with --mark).", "skipWhenAbsent": true},
    {"rule": "no overlaid text or logo", "measure": "listing.overlays.found", "compare": "==", "limit": false,
     "reason": "No text or logo laid over the picture: no words on the background or running from it onto the product.",
     "skipWhenAbsent": true},
    {"rule": "file intact", "measure": "listing.decode.complete", "compare": "==", "limit": true,
     "reason": "The file must decode whole ({listing.decode.warning}): a cut-off or damaged file shows grey or broken parts.",
     "skipWhenAbsent": true}
  ]
}
)"},
    {"catalogue-plain", R"({
  "name": "catalogue-plain",
  "description": "Catalogue picture on a plain background of any colour: clean background, in focus, not under-exposed.",
  "rules": [
    {"rule": "plain background", "measure": "plainBackground.score", "compare": ">=", "limit": 50,
     "reason": "One plain background colour must cover at least half of the picture."},
    {"rule": "background grade", "measure": "grade.grade", "compare": ">=", "limit": 80,
     "reason": "The background must be even and clean (background grade at least 80 of 100)."},
    {"rule": "in focus", "measure": "focus.grade", "compare": ">=", "limit": 1,
     "reason": "The product must show sharp detail (focus grade at least 1)."},
    {"rule": "not under-exposed", "measure": "exposure.under", "compare": "<=", "limit": 50,
     "reason": "The picture must not be under-exposed (under-exposure level at most 50 of 100; not rated with an alpha channel).",
     "skipWhenAbsent": true}
  ]
}
)"},
};

}  // namespace

// Both lookups, by name and of the names, walk this list, so an entry added to the table above is
// found by loadProfile without further registration. A built-in name wins over a profile file of
// the same name, so a new entry can hide a user's file. The order of the table is the order in
// which builtinProfileNames lists them.
const std::vector<BuiltinProfile>& builtinProfiles() {
  // Built on the first call and kept until the program ends, so the returned reference stays valid
  // for callers. std::begin and std::end take the size from the array, which leaves no count to
  // update when a profile is added.
  static const std::vector<BuiltinProfile> all(std::begin(kBuiltins), std::end(kBuiltins));
  return all;
}

}  // namespace photoline::verdict
