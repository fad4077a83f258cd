#pragma once
// ReadyFrame: makes the catalogue-ready file of a product photo: the product
// on exact white, centred in a square it fills to a set share, at a set size,
// sRGB, JPEG or PNG.
#include <string>
#include <vector>

#include "photoline/export.h"

namespace photoline::prepare {

// Which picture of the product the listing file is made from.
constexpr int kVariantAuto = 0;   // the first cut-out variant whose result is not blank
constexpr int kVariantNone = -1;  // the photo itself, for photos already shot on white

struct PrepareOptions {
  int size = 2000;             // side of the square written, in pixels
  double fill = 0.90;          // share of the side the product's longer extent fills (0 < fill <= 1)
  int variant = kVariantAuto;  // 1..4: that cut-out variant; kVariantAuto; kVariantNone
  int quality = 92;            // JPEG quality, 1..100
  bool upscale = false;        // enlarge a product too small for `size` (bicubic) instead of keeping its size
  // Where the product comes from: "classic" (the four variants, as `variant`
  // says), "studio" (the studio cut-out), "auto" (the studio cut-out where the
  // backdrop is plain, else the classic variant with the best edge support),
  // or another engine by name. Ignored when maskPath is set.
  std::string engine = "classic";
  std::string maskPath;        // the product's alpha from this file (the photo's size, as displayed)
  bool keepShadow = false;     // studio: keep the contact shadow, soft grey on white
  // learned: the segmentation network, a file or a known model's name (empty:
  // the default model), looked up in modelFolder, then in the model hub's
  // cache; recipe for a file whose name is not a known model's. Each thread
  // loads a model once; nothing is downloaded.
  std::string model;
  std::string modelFolder;
  std::string recipe;
};

struct PrepareResult {
  bool written = false;
  std::string error;             // why nothing was written (empty when written)
  std::string output;            // the file written
  std::string format;            // "jpeg" or "png"
  int variant = kVariantNone;    // the cut-out variant used (1..4), or kVariantNone
  std::vector<int> blankVariants;  // cut-out variants passed over: no result, or no product in it
  int productX = 0, productY = 0, productWidth = 0, productHeight = 0;  // the product's box in the source
  std::vector<std::string> edgesTouched;  // "left", "top", "right", "bottom": the product reaches the photo's edge
  int placedX = 0, placedY = 0, placedWidth = 0, placedHeight = 0;  // where the product's box lies in the square (cut-out engines)
  int side = 0;                  // side of the square written
  int productSide = 0;           // the product's longer extent in the square written
  bool sizeMet = true;           // false: the product was too small for `size` and kept its size
  bool upscaled = false;         // the product was enlarged (--upscale)
  bool downscaled = false;       // the product was shrunk by area resampling
  int orientation = 1;           // the photo's Exif orientation (1..8), applied before everything else
  std::string sourceProfile;     // the description of the photo's embedded ICC profile; empty without one
  bool colourConverted = false;  // its pixels were converted from that profile to sRGB (Little CMS)
  std::string engine;            // the engine the product came from: "classic", "studio", "learned", "mask", or "none"
  double quality = 0;            // that engine's measured quality of the cut-out used, 0..1
  std::string qualityMeasure;    // "backdrop fit", "edge support" or "given"
  bool checked = false;          // the file was checked against the alpha it was made with
  double productLost = 0;        // share of the product that came out exact white
  double backdropLeft = 0;       // share of the backdrop (3 px from the product) left with a channel at most 240
  std::string colourIntent;      // the rendering intent used: "perceptual" or "relative colorimetric with black point compensation"
};

// Make the listing file of the photo at photoPath and write it to outPath
// (.jpg/.jpeg: JPEG, .png: PNG, by the extension) in one step, never over the
// photo itself. Nothing is written when the photo cannot be read, no product
// is found, every cut-out variant is blank, or the options are out of range.
PHOTOLINE_API PrepareResult prepareListing(const std::string& photoPath, const std::string& outPath,
                                           const PrepareOptions& options);

// ---- A batch of photos into one output folder ---------------------------

// Where each photo's file goes: outDir/<stem><extension> (extension ".jpg"
// or ".png"); with mirror, in the photo's folder below the photos' common
// root, mirrored under outDir. When several photos would write the same file
// (x.jpg and x.png), each of them writes <stem>_<its own extension><extension>
// (x_jpg.jpg, x_png.jpg), and any that still meet (a.jpg twice, or two
// folders' x.jpg without mirror) get _2, _3, ... in input order after the first.
PHOTOLINE_API std::vector<std::string> batchOutputPaths(const std::vector<std::string>& photos,
                                                        const std::string& outDir, const std::string& extension,
                                                        bool mirror);

// A photo's mask when `mask` names a folder: mask/<the photo's name>, else
// mask/<its stem> with an image extension (.png first); empty when there is
// none. Any other `mask` is the mask itself.
PHOTOLINE_API std::string maskForPhoto(const std::string& photo, const std::string& mask);

}  // namespace photoline::prepare
