#pragma once
// OverlaySpotter: looks for a known watermark in a product photograph by
// matching local image features.
#include <opencv2/core.hpp>

#include "photoline/export.h"

// How the photo's features are matched against the watermark's.
enum MATCHING_METHOD : int {
  METHOD_AKAZE = 0,    // AKAZE features, ratio test: the number of distinct good matches
  METHOD_ORB = 1,      // ORB: prints the spread of the match distances, returns 0
  METHOD_FAST_ORB = 2  // FAST corners with ORB descriptors: likewise, "no match" when too few
};

// AKAZE: the number of distinct good matches (0 when either image is empty).
// ORB and FAST-ORB: 0, or -1 when either image has no pixels. Other methods: 0.
// An image features cannot be taken from (two channels, one row; memory
// running out) counts as empty: no exception reaches the caller.
PHOTOLINE_API int overlaySpotter(cv::Mat photo, cv::Mat mark, MATCHING_METHOD method);

// The file-path form: reads nothing and returns 0.
PHOTOLINE_API int overlaySpotters(wchar_t* photoPath, wchar_t* markPath, MATCHING_METHOD method);
