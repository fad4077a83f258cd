#pragma once
// FlatSurround: how much of a product photograph one plain background colour covers.
#include <opencv2/core.hpp>

#include "photoline/export.h"

// Background score of an 8-bit photograph, a percentage of the image area: below 40
// or at least 50. surroundMask receives the background found, (rows + 2) x (cols + 2),
// 255 on the background and 0 elsewhere (its one-pixel frame is 0). path and option
// are not used. One- and four-channel 8-bit images are made three-channel first;
// an empty image or any other layout returns -1 and leaves surroundMask empty.
PHOTOLINE_API int checkFlatSurround(cv::Mat image, wchar_t* path, int option, cv::Mat& surroundMask);

// The older score by colour-region merging; tolerance uses its low 8 bits for all three
// channels. path is not used. Returns -1 for an empty image or an unsupported layout.
PHOTOLINE_API int checkFlatSurround_old(cv::Mat image, wchar_t* path, int tolerance);
