#pragma once
// Tests that a candidate border outline must pass.
#include <vector>

#include <opencv2/core.hpp>

namespace photoline::border {

// The outline's vertices all lie at nearly the same distance from the centre.
bool isCentredOutline(const std::vector<cv::Point>& outline, cv::Point centre);

// Largest absolute cosine of the angles at vertices 1, 2 and 3 of a four-vertex outline.
double largestCornerCosine(const std::vector<cv::Point>& quad);

// An outline of the image (C x R) that counts as a border.
bool isBorderOutline(const std::vector<cv::Point>& outline, cv::Size image);

}  // namespace photoline::border
