#pragma once
// The stages of a listing file: the source picture, the product's frame, the
// resampled square, and the encoded file with its sRGB profile.
#include <optional>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "ReadyFrame/ReadyFrame.h"

namespace photoline::prepare {

// A pixel belongs to the product when one of its channels is at most this
// (the cut-out's white background is 255; JPEG noise and studio white stay above).
constexpr int kProductLevel = 240;

// The photo as 8-bit B, G, R on white: alpha flattened onto white, 16-bit
// samples divided by 257, grey spread to three channels. Empty when unreadable.
cv::Mat readOnWhite(const std::string& path);

// The photo as it is displayed: its pixels converted to sRGB with Little CMS
// from the profile it carries (JPEG APP2, PNG iCCP, TIFF tag 34675; a profile named sRGB, or
// none, leaves them as they are), alpha flattened onto white, turned upright
// by its Exif orientation (JPEG APP1, PNG eXIf). CMYK JPEGs are decoded as
// CMYK and converted through their profile.
struct Displayed {
  cv::Mat bgr;              // empty when unreadable
  int orientation = 1;      // the Exif orientation applied, 1..8
  std::string profileName;  // the description of the profile the photo carries; empty without one
  bool converted = false;   // its pixels were converted to sRGB
  std::string intent;       // the rendering intent of the conversion
};
Displayed readDisplayed(const std::string& path);

// The picture turned as Exif orientation 1..8 says it is displayed.
cv::Mat orientUpright(const cv::Mat& image, int orientation);

// The description of ICC profile bytes, in ASCII ('?' for other characters).
std::string profileName(const std::vector<unsigned char>& profile);

// Specks: clusters of product pixels smaller than this, or than a hundredth
// of the largest cluster (dust, stray marks a cut-out leaves at the edges).
constexpr int kSpeckArea = 16;

// 8-bit samples: 16-bit divided by 257, 8-bit as it is; empty for any other sample type.
cv::Mat eightBit(const cv::Mat& image);
// Three channels, B, G, R: grey spread, alpha laid on white; empty for two channels.
cv::Mat onWhite(const cv::Mat& image);

// The square and the product's longer side in it: the product's longer extent
// fills `fill` of the side at full size when it is large enough, else it keeps
// its own size (or is enlarged with upscale); sizeMet says which.
struct FrameSizes {
  int side = 0;
  int productSide = 0;
  bool sizeMet = true;
};
FrameSizes frameSizes(int longer, int size, double fill, bool upscale);

// The picture with its specks made white.
cv::Mat removeSpecks(const cv::Mat& onWhite);

// The product mask (255 where a channel is at most kProductLevel) and its box; an empty box when none.
cv::Rect productBox(const cv::Mat& onWhite);

// Blank: no product pixel at all, or fewer than one in ten thousand.
bool isBlank(const cv::Mat& onWhite);

// The picture the listing is made from: the photo itself, or a cut-out
// variant made in a private scratch folder. Sets result.variant and
// result.blankVariants; an empty matrix with result.error set when refused.
cv::Mat chooseSource(const cv::Mat& photo, int variant, const std::string& scratchDir, PrepareResult& result);

// The product cropped from source, scaled so its longer extent is `productSide`
// (area resampling when shrinking, bicubic when enlarging), centred on a white
// square of `side`, and the background reached from the square's edge through
// near-white pixels set to exact white.
// Empty when the resampler refused.
cv::Mat frameProduct(const cv::Mat& source, const cv::Rect& box, int productSide, int side,
                     const std::string& scratchDir);

// A cut-out as prepare frames it: the product on white and its alpha.
struct Cutout {
  std::string engine;           // "studio", "classic", "learned", "mask" (empty: none)
  int variant = kVariantNone;   // the classic variant (1..4)
  cv::Mat onWhite;              // CV_8UC3, photo size
  cv::Mat alpha;                // CV_8UC1, photo size: 255 product, 0 backdrop
  double quality = 0;           // the engine's measured quality, 0..1
  std::string measure;          // what the quality measures
  bool touchesEdge = false;     // the product is cut by the photo's edges
};

// What one engine gives: its candidates (none: refusal says why) and whether
// it found the backdrop plain.
struct EngineRun {
  std::vector<Cutout> candidates;
  std::string refusal;
  bool plain = false;
};

// An engine: a name (--engine NAME) and the function that cuts the photo out
// (scratchDir is private to the call).
using EngineFunction = EngineRun (*)(const cv::Mat& photo, const std::string& scratchDir, const PrepareOptions& options);
struct Engine {
  std::string name;
  EngineFunction run;
};

// Below this backdrop fit the studio cut-out finds the backdrop not plain
// (its own limit), and auto takes the classic variants.
constexpr double kPlainBackdrop = 0.35;

// The engines, in the order auto tries them.
const std::vector<Engine>& cutoutEngines();
const Engine* findEngine(const std::string& name);

// The product (alpha >= 128) runs along a side of the photo for at least 1 %
// of it (3 pixels at least): a crop of a bigger scene.
bool cutByEdges(const cv::Mat& alpha);

// The product's alpha from a file of the photo's size (grey, colour taken as
// grey, or the alpha channel of a four-channel picture).
Cutout maskCutout(const cv::Mat& photo, const std::string& maskPath, std::string& error);

// The cut-out of `engine` ("auto": studio where the backdrop is plain, else
// the classic variant with the best edge support); error says why none.
Cutout chooseCutout(const cv::Mat& photo, const std::string& engine, const std::string& scratchDir,
                    const PrepareOptions& options, std::string& error);

// The product and its alpha cropped to box, scaled so the longer side is
// productSide (area resampling when shrinking, bicubic when enlarging, the
// alpha alike), centred on a white square of side; exact white wherever the
// framed alpha is 0, and product pixels (alpha >= 128) kept below white
// (at most kProductCeiling) so that none is taken for backdrop.
constexpr int kProductCeiling = 253;
// An enlarged product is sharpened by an unsharp mask (Gaussian sigma of
// this many times the enlargement, this amount): bicubic enlargement alone
// leaves a 900 px studio photo below marketplace-main's sharpness.
constexpr double kSharpenReach = 1.0;
constexpr double kSharpenAmount = 1.0;
// Framed alpha below this is backdrop (exact white): the halo a soft edge
// spreads after resampling goes, the edge's inner half stays soft.
constexpr int kBackdropAlpha = 128;
struct Framed {
  cv::Mat square;  // CV_8UC3
  cv::Mat alpha;   // CV_8UC1
  cv::Rect placed; // where the product's box lies in the square
};
Framed frameCutout(const Cutout& cutout, const cv::Rect& box, int productSide, int side, const std::string& scratchDir);

// The written file against the alpha it was made with: the share of the
// product (alpha >= 128) that came out exact white, and the share of the
// backdrop at least 3 px from any product pixel (alpha 0) that came out with a
// channel at most 240.
struct MaskCheck {
  double productLost = 0;
  double backdropLeft = 0;
};
MaskCheck checkAgainstMask(const cv::Mat& decoded, const cv::Mat& framedAlpha);
constexpr double kMaxProductLost = 0.01;
constexpr double kMaxBackdropLeft = 0.005;

// Background pixels (near white, connected to the square's edge) set to (255, 255, 255).
void snapBackground(cv::Mat& square);

// The square as the file's bytes: JPEG (4:4:4, the quality given) or PNG, with
// lcms2's built-in sRGB profile embedded. Empty when encoding failed.
std::string encodeListing(const cv::Mat& square, const std::string& format, int quality);

// The built-in sRGB ICC profile's bytes.
std::vector<unsigned char> srgbProfile();

}  // namespace photoline::prepare
