#pragma once
// The stages of the listing measures.
#include "ListingMeasures/ListingMeasures.h"

namespace tesseract {
class TessBaseAPI;
}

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
EdgeWidthFacts measureEdgeWidth(const cv::Mat& bgr, const ProductFacts& product);
OverlayFacts measureOverlays(const cv::Mat& bgr, const ProductFacts& product, const ListingInput& input);
ColourFacts measureColour(const ListingInput& input);
DecodeFacts measureDecode(const ListingInput& input);

// Overlaid text in a photo whose product covers productMask (CV_8UC1 of the
// photo's size, 255 product; empty: no product).
OverlayFacts findOverlayText(const cv::Mat& bgr, const cv::Mat& productMask);
// Per pixel, how far a thin stroke departs from its surroundings, lighter or
// darker, in the channel where it departs most.
cv::Mat strokeContrast(const cv::Mat& bgr);

// Marks laid on at a slant across the product (a proof word over it) or on
// the backdrop (a badge), found in the colours laid on off the product's body.
struct SlantedText {
  int letters = 0;      // letter-like pieces along the line found (0: none)
  double angle = 0;     // the line's slant, degrees counter-clockwise
  int read = 0;         // letters and digits Tesseract read along it
  bool mark = false;    // an outline of a colour laid on with pieces of it inside (a badge)
  std::vector<std::string> words;
};
// This thread's Tesseract engine (English, LSTM), made on first use; null when
// its model cannot be loaded.
tesseract::TessBaseAPI* overlayEngine();
// Whether most of the picture's rim is of one colour (a backdrop, not a
// scene or a wallpaper); that colour in *colour when given.
bool plainBackdrop(const cv::Mat& bgr, cv::Vec3b* colour);
SlantedText readSlantedText(const cv::Mat& bgr, const cv::Mat& productMask, tesseract::TessBaseAPI& api);

// The structure of a JPEG or PNG file, walked without decoding its pixels.
struct FileLayout {
  std::string format;                // "jpeg", "png"; empty for anything else (not walked)
  bool complete = true;              // every segment or chunk is there and whole
  std::string warning;               // the first fault, in the words of libjpeg or libpng
  std::vector<unsigned char> icc;    // the embedded ICC profile (empty: none, or damaged)
};
// headerOnly stops at the first scan or image-data chunk (enough for the profile).
FileLayout readFileLayout(const std::string& path, bool headerOnly);

// The colour facts of ICC profile bytes (empty: no profile).
ColourFacts judgeProfile(const std::vector<unsigned char>& icc);
// The largest CIEDE2000 difference over the probe colours at which an RGB
// profile still renders as sRGB.
constexpr double kSrgbDeltaE = 1.0;

}  // namespace photoline::listing
