#pragma once
// Skin-coloured regions of a photograph as a blob collection.
#include <opencv2/core.hpp>
#include <opencv2/core/types_c.h>

#include "DermaPatch/CBlobResult.h"
#include "photoline/export.h"

extern "C" {

// Skin blobs of an 8-bit BGR image by the RGB, CrCb and hue rules, after an
// opening; only blobs of area >= 1600 whose bounding box is wider and higher
// than 20 pixels are returned. The collection belongs to the caller.
PHOTOLINE_API CBlobResult GetSkinBlockFromMat(cv::Mat image);

// Skin blobs of a legacy 8-bit BGR image header by an 8-bit HSV threshold,
// with the same two filters. With show, the blobs that pass the area filter are
// drawn filled into a window "Skin Blobs" and the call waits for a key (only
// when a display is present).
PHOTOLINE_API CBlobResult GetSkinBlock(IplImage* image, bool show);

}  // extern "C"
