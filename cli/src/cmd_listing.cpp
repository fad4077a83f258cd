// photoline listing: what the listing rules judge, measured once per photo
// (the product, its backdrop, a drawn frame, the product's sharpness).
#include "cli.h"
#include "commands.h"

namespace photoline::cli {
namespace {

// Three entries of the key table share this one list: the backdrop's median, its spread and the
// frame's colour. It is built at program start, and objects at this scope within one source file
// are set up in the order they are written. It therefore has to stay above the registration at the
// end, so that the list is complete whenever listingCommand() is run from there. An entry added
// here shows up under all three keys at once.
const std::vector<OutputKey> kRgb = {{"R", "number", "red, levels 0..255"}, {"G", "number", "green"}, {"B", "number", "blue"}};

// Describes the JSON that inspect::listingJson gives, key by key: name, type, meaning, then nested
// keys where the value is an object. It measures nothing itself, so a key renamed or added there
// has to be changed here as well. Not found is told in two ways: the box's integers fall to 0,
// while shares such as fill and area become null, so test found before using x or y. Example for
// fill: a box of 1000 x 800 in a photo of 2000 x 1000 takes 0.5 of the width and 0.8 of the
// height, which gives 0.8.
std::vector<OutputKey> listingKeys() {
  return {
      {"product", "object", "the product standing out from the backdrop",
       {{"found", "boolean", "true when a product departs from a plain backdrop"},
        {"whole", "boolean", "true when a product was found and no photo edge cuts it"},
        {"touchesEdge", "boolean", "true when the product runs into an edge of the photo"},
        {"x", "integer", "left of the product's box, pixels (0 when not found)"},
        {"y", "integer", "top of the product's box, pixels"},
        {"width", "integer", "width of the product's box, pixels"},
        {"height", "integer", "height of the product's box, pixels"},
        {"fill", "number|null", "the box's larger share of the photo's width or height, 0..1 (null when not found)"},
        {"area", "number|null", "share of the photo's pixels that are product, 0..1 (null when not found)"},
        {"source", "string", "\"backdrop\" (told from a smooth backdrop model), \"cutout\" (the studio cut-out, "
                             "where the former finds none) or \"\" when not found"},
        {"quality", "number", "0..1: how well a smooth backdrop fits the photo's outer ring (0: no plain backdrop)"}}},
      {"backdrop", "object", "everything outside the product, the frame and a soft contact shadow",
       {{"median", "object|null", "median R, G, B, levels 0..255 (null when there is no backdrop)", kRgb},
        {"spread", "object|null", "median absolute deviation of R, G and B, levels", kRgb},
        {"pureWhite", "number|null", "share of backdrop pixels at exactly (255, 255, 255)"},
        {"nearWhite", "number|null", "share of backdrop pixels with R, G and B all 250 or more"},
        {"atLeast253", "number|null", "share of backdrop pixels with R, G and B all 253 or more (white to the eye)"},
        {"shadow", "number|null", "share of the photo set apart as the product's contact shadow"},
        {"summary", "string", "\"backdrop 246 \u00b1 3, 0 % pure white\": median (one number when grey), largest "
                              "spread, pure white share"}}},
      {"frame", "object", "a band or line drawn around the picture, parallel to its edges",
       {{"found", "boolean", "true when a frame runs around the picture (three sides or more)"},
        {"width", "integer", "from the photo's edge to the frame's inner side, pixels (0 when not found)"},
        {"colour", "object|null", "the frame's R, G, B (null when not found)", kRgb},
        {"sides", "integer", "how many sides carry it, 0..4"}}},
      {"sharpness", "object", "the product's sharpness at a working scale of at most 2400 px",
       {{"value", "number|null", "how much the product's strongest edges lose under a further 2 px blur, at up to "
                                  "2400 px: unblurred products measure about 2.5 and more, blurred ones less "
                                  "(marketplace-main asks for 2.4; null: nothing with an edge to judge)"},
        {"scale", "number|null", "factor the photo was reduced by to the working scale (1: not reduced)"},
        {"edgeWidth", "number|null", "how wide the sharpest tenth of the product's clean edges are, as the sigma in "
                                     "pixels of a Gaussian blur that spreads a clean step as wide, at the photo's "
                                     "size brought down to at most 2400 px (marketplace-main asks for at most "
                                     "1.5; null: too few clean edges to judge)"},
        {"edgeScale", "number|null", "factor the photo was reduced by for edgeWidth (1: not reduced)"},
        {"edges", "integer", "clean edges read for edgeWidth"}}},
      {"overlays", "object", "text or logos laid over the picture: on the backdrop or running from it onto the product "
                             "(the product's own print is not looked at)",
       {{"found", "boolean|null", "true when overlaid text was read or a mark stands on the backdrop (null: not "
                                  "looked for, Tesseract's English model missing)"},
        {"logo", "boolean|null", "true when a mark (logo, badge) stands on the backdrop apart from the product"},
        {"words", "array", "the overlaid words Tesseract read (empty when none was found)"},
        {"candidates", "integer|null", "lines of strokes on the backdrop that were read, 0..10"}}},
      {"colour", "object", "the embedded colour profile judged by its content: a set of colours through it against "
                           "Little CMS's built-in sRGB",
       {{"embedded", "boolean|null", "true when the file carries a profile (null: not a JPEG or PNG)"},
        {"srgb", "boolean|null", "true when the profile renders as sRGB (largest CIEDE2000 difference at most 1), "
                                 "or the file carries none"},
        {"kind", "string|null", "\"sRGB\", \"Adobe RGB\", \"Display P3\", \"ROMM\", \"other RGB\", \"CMYK\", "
                                "\"grey\", \"other\", \"unreadable\" or \"none\""},
        {"description", "string|null", "the profile's own description (\"\" when none)"},
        {"deltaE", "number|null", "RGB profiles: the largest CIEDE2000 difference from sRGB over 232 colours "
                                  "(null for other profiles and none)"}}},
      {"decode", "object", "whether the file decodes whole: its segments or chunks walked without decoding again",
       {{"complete", "boolean|null", "false when the decoder had to cut the file short or repair it (premature end, "
                                     "bytes out of place, restart markers out of order, a bad CRC) (null: not a JPEG "
                                     "or PNG)"},
        {"warning", "string", "the decoder's words, or \"\""}}}};
}

}  // namespace

// Fills the Command by position: name, arguments, summary, options (none here), least and most
// photos (1 and 1), the function to run, the output keys, notes and an example. Neighbouring texts
// have the same type, so two of them swapped would still compile and only the help would be wrong.
// The work is bound at compile time by giving inspect::listingJson to runPhotoCommand as a
// template argument, which is why no run function is written here. Adjacent string pieces are
// joined without a gap, so the space at the end of a piece matters.
Command listingCommand() {
  return {"listing", "PHOTO", "what listing rules judge: the product, its backdrop, a drawn frame, sharpness", {}, 1, 1,
          runPhotoCommand<inspect::listingJson>, listingKeys(),
          "The photo is read as stored; alpha is laid on white, grey made colour, 16-bit made 8-bit. The product is "
          "what departs from a smooth model of the backdrop fitted to the photo's outer ring (sweeps, gradients and "
          "vignettes stay backdrop); the backdrop is read at full resolution.",
          "  $ photoline listing kettle.jpg\n  {\"product\": {\"found\": true, \"whole\": true, ...}, \"backdrop\": "
          "{\"median\": {\"R\": 255.0, \"G\": 255.0, \"B\": 255.0}, ..., \"summary\": \"backdrop 255 \u00b1 0, 98 % pure "
          "white\"}, ...}"};
}

// Hands over the function, not a finished Command, so the key table is built when the function is
// called. A const object at namespace scope is private to its source file and nothing here refers
// to it by name: if this code is put in a static library, the linker takes it in only when
// something else in the same object file is needed, and the registration would otherwise be lost
// with it.
const CommandRegistration kListingCommand{145, listingCommand};

}  // namespace photoline::cli
