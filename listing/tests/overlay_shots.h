#pragma once
// Studio shots with text and logos laid over them, and the product masks a
// product measure would give, for the overlay tests and their calibration.
#include <string>

#include <opencv2/core.hpp>

namespace photoline::listing::shots {

// Text drawn with a TrueType font from Debian's font packages (DejaVu Sans
// when the named one is missing), at `height` pixels, in colour (B, G, R) with
// the given opacity, turned by `angle` degrees (counter-clockwise) about its
// centre, which lands at `centre`.
void drawText(cv::Mat& photo, const std::string& text, const std::string& font, int height, cv::Scalar colour,
              double opacity, double angle, cv::Point centre);

// A round logo: a ring with a word inside it, laid over with the given opacity.
void drawLogo(cv::Mat& photo, const std::string& word, int diameter, cv::Scalar colour, double opacity,
              cv::Point centre);

// The product as a simple product measure sees it: pixels that depart from
// the backdrop (the median of the picture's outer rows and columns), closed,
// holes filled, pieces of at least `smallestShare` of the picture kept.
cv::Mat productMaskOf(const cv::Mat& bgr, double smallestShare = 0.01);

// A drawn product with printed lettering and a barcode on it (a carton on
// white), whose print is no overlay.
cv::Mat drawLabelledCarton(int width, int height, const std::string& font, unsigned seed);

}  // namespace photoline::listing::shots
