#pragma once
// Finished-image background rate, Windows build: the share of an image's
// border frame that has the background colour, with the colour used and a
// transparency flag kept in module-wide state (white when the library loads).
// Calls must be serialised by the caller: the state is unguarded.
#include <opencv2/core.hpp>

#include "photoline/export.h"

// Stores the colour parameters of the next measurements; false (nothing
// changed) when colorDiff lies outside 0..5. R, G, B are stored as given.
PHOTOLINE_API bool setParams(bool definedBkg, int R, int G, int B, int colorDiff);

// The colour of the last measurement (or the one set) and its transparency flag.
PHOTOLINE_API void getBackgroundColor(int& R, int& G, int& B, bool& isTrans);

// Measures the background rate of image into rate; path is not read. Returns 0.
PHOTOLINE_API int detectBackgroundRate(cv::Mat image, wchar_t* path, float& rate);
