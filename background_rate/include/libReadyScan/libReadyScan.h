#pragma once
// Finished-image background rate, macOS build: the share of an image's border
// frame that has the background colour, with the colour used and a
// transparency flag kept in module-wide state (all zero when the library loads).
// Calls must be serialised by the caller: the state is unguarded.
#include <opencv2/core.hpp>

#include "photoline/export.h"

// Module-wide state, shared with every caller.
PHOTOLINE_API extern int R;            // background colour, first byte of a pixel
PHOTOLINE_API extern int G;            // second byte
PHOTOLINE_API extern int B;            // third byte
PHOTOLINE_API extern int colorDiff;    // tolerance per channel, 0..5
PHOTOLINE_API extern bool definedBkg;  // true: measure against (R, G, B); false: find the colour
PHOTOLINE_API extern bool isTrans;     // last measurement: more than 5 % of the pixels fully transparent

// Stores the colour parameters of the next measurements; false (nothing
// changed) when colorDiff lies outside 0..5. R, G, B are all set to 0 unless
// each lies within 0..255.
PHOTOLINE_API bool setParams(bool definedBkg, int R, int G, int B, int colorDiff);

// The colour of the last measurement (or the one set) and its transparency flag.
PHOTOLINE_API void getBackgroundColor(int& R, int& G, int& B, bool& isTrans);

// Measures the background rate of image into rate with the stored parameters;
// path is not read. Returns 0.
PHOTOLINE_API int detectBackgroundRate(cv::Mat image, char* path, float& rate);

// The measurement itself with explicit parameters; path is not read.
PHOTOLINE_API float unique_color_rate(cv::Mat image, char* path, bool definedBkg, int colorDiff);

// Merges near colours: for each non-empty place of the ten-place top list
// (topColors / topCounts), sums the counts of the distinct colours (colors /
// counts, colorCount entries) within colorDiff of it in every byte. Sets best
// to the first place with the largest positive sum (untouched when there is
// none) and returns that sum; 0 when an array is missing or colorCount is 0.
PHOTOLINE_API int computeColorRange(int* topCounts, int* topColors, int* counts, int* colors,
                                    unsigned long colorCount, unsigned char colorDiff, int& best);
