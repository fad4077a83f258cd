#pragma once
// ListingMeasures: what the listing rules of a marketplace judge, measured
// once per photo. The product (found, whole, its box and mask), the backdrop
// around it (colour, spread, share of pure white), a frame drawn around the
// picture, the product's sharpness at a fixed working scale, overlaid text and
// logos, the embedded colour profile judged by its content, and whether the
// file decoded completely.
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <opencv2/core.hpp>

#include "photoline/export.h"

namespace photoline::listing {

using Json = nlohmann::ordered_json;

// What the measures need besides the decoded photo.
struct ListingInput {
  std::string path;          // the photo's file (colour profile, decode); empty: those sections are not measured
  bool allowShadow = true;   // a soft contact shadow under the product counts as neither product nor backdrop
};

// The product standing out from the backdrop.
struct ProductFacts {
  bool found = false;        // a product departs from the backdrop
  bool touchesEdge = false;  // the product is cut by the photo's edges
  cv::Rect box;              // the product's box, photo pixels
  double fill = 0;           // max(box width / photo width, box height / photo height)
  double area = 0;           // share of the photo's pixels that are product
  std::string source;        // "cutout" (the studio cut-out), "backdrop" (own measure) or "" when not found
  double quality = 0;        // 0..1: how well a smooth backdrop model fits the photo's outer ring
  cv::Mat mask;              // CV_8UC1, photo size, 255 product (not in the JSON)
  cv::Mat shadow;            // CV_8UC1, photo size, 255 contact shadow (not in the JSON)
};

// Everything outside the product, less an allowed contact shadow.
struct BackdropFacts {
  bool measured = false;     // false when there are no backdrop pixels
  double median[3] = {0, 0, 0};  // R, G, B
  double spread[3] = {0, 0, 0};  // R, G, B: median absolute deviation
  double pureWhite = 0;      // share of backdrop pixels at exactly (255, 255, 255)
  double nearWhite = 0;      // share of backdrop pixels with every channel 250 or more
  double atLeast253 = 0;     // share of backdrop pixels with every channel 253 or more (white to the eye)
  double shadow = 0;         // share of the photo left out as contact shadow
  std::string summary;       // "backdrop 246 \u00b1 3, 0 % pure white": median, spread and pure white share
};

// A band or line drawn around the picture, parallel to its edges.
struct FrameFacts {
  bool found = false;
  int width = 0;             // the band's width from the picture's edge to its inner side, pixels
  double colour[3] = {0, 0, 0};  // R, G, B of the band (or line)
  int sides = 0;             // how many of the four sides carry it
};

// Sharpness of the product at a fixed working scale.
struct SharpnessFacts {
  bool measured = false;
  double value = 0;          // higher is sharper
  double scale = 0;          // factor the photo was resized by to reach the working scale
};

// How wide the product's sharpest edges are, at the photo's own size (at
// most 2400 px on its long side).
struct EdgeWidthFacts {
  bool measured = false;     // false: too few clean edges to judge
  double width = 0;          // the σ, working pixels, of a Gaussian blur that spreads a clean step as wide
  double scale = 0;          // factor the photo was reduced by to the working scale
  int edges = 0;             // clean edges read
};

// Text or logos laid over the picture.
struct OverlayFacts {
  bool measured = false;
  bool found = false;        // text lies on the backdrop or crosses from it onto the product
  bool logo = false;         // a mark (logo, badge) stands on the backdrop apart from the product
  std::vector<std::string> words;  // text read in the overlays
  int candidates = 0;        // lines of strokes on the backdrop that were read
};

// The embedded colour profile, judged by its colorants and tone curves.
struct ColourFacts {
  bool measured = false;
  bool embedded = false;     // the file carries a profile
  bool srgb = false;         // the profile renders as sRGB
  std::string kind;          // what it renders as: "sRGB", "Adobe RGB", "Display P3", "ROMM", "other RGB",
                             // "CMYK", "grey", "other" (another colour space), "unreadable", "none"
  std::string description;   // the profile's own description
  double deltaE = -1;        // RGB profiles: the largest CIEDE2000 difference from sRGB over the probe colours
};

// Whether the decoder read the file completely.
struct DecodeFacts {
  bool measured = false;
  bool complete = true;      // nothing was cut short or repaired
  std::string warning;       // the decoder's own words when it cut short or repaired
};

struct ListingFacts {
  ProductFacts product;
  BackdropFacts backdrop;
  FrameFacts frame;
  SharpnessFacts sharpness;
  EdgeWidthFacts edgeWidth;
  OverlayFacts overlays;
  ColourFacts colour;
  DecodeFacts decode;
};

// Measure everything once. `bgr` is 8-bit, one, three (B, G, R) or four
// channels (alpha is laid on white). Throws nothing: an unusable photo gives
// facts with nothing found or measured.
PHOTOLINE_API ListingFacts measureListing(const cv::Mat& bgr, const ListingInput& input);

// The facts as the check line's "listing" value:
// {"product": {...}, "backdrop": {...}, "frame": {...}, "sharpness": {...},
//  "overlays": {...}, "colour": {...}, "decode": {...}}
PHOTOLINE_API Json listingJson(const ListingFacts& facts);

}  // namespace photoline::listing
