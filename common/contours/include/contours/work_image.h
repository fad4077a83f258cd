#pragma once
// The reduced working copy of a photograph that every analysis stage runs on.
#include <opencv2/core.hpp>

namespace photoline::contours {

// Longest side of the cut-out pipeline's working copy.
constexpr int kCutoutMaxSide = 1000;

// Size of the working copy of a cols x rows picture. The longer side is the
// columns when cols > rows, else the rows (a square uses the rows). When it
// is above maxSide the scale s = side / double(maxSide), kept as a float;
// otherwise s = 1. Width trunc(cols / s) and height trunc(rows / s), both
// divided in single precision: a 1001-pixel side becomes 999 with 1000.
cv::Size workImageSize(int cols, int rows, int maxSide);

// The photograph resized (INTER_LINEAR, also when the size stays) to
// workImageSize. An empty photograph gives an empty picture.
cv::Mat reduceToWorkImage(const cv::Mat& photo, int maxSide);

}  // namespace photoline::contours
