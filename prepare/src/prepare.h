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
// from the profile it carries (JPEG APP2, PNG iCCP; a profile named sRGB, or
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

// Background pixels (near white, connected to the square's edge) set to (255, 255, 255).
void snapBackground(cv::Mat& square);

// The square as the file's bytes: JPEG (4:4:4, the quality given) or PNG, with
// lcms2's built-in sRGB profile embedded. Empty when encoding failed.
std::string encodeListing(const cv::Mat& square, const std::string& format, int quality);

// The built-in sRGB ICC profile's bytes.
std::vector<unsigned char> srgbProfile();

}  // namespace photoline::prepare
