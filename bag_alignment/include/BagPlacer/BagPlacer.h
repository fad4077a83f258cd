#pragma once
// BagPlacer: how far a bag's outline lies from each of the four image edges.
#include <opencv2/core.hpp>

#include "photoline/export.h"

#if defined(_WIN32)
#include <windows.h>
#elif !defined(PHOTOLINE_RECT_DEFINED)
#define PHOTOLINE_RECT_DEFINED
#include <cstdint>
// The Windows rectangle record, for platforms that lack it.
typedef struct tagRECT {
  std::int32_t left;
  std::int32_t top;
  std::int32_t right;
  std::int32_t bottom;
} RECT;
#endif

// Measures the distances, in pixels of `image`, from the object's outline to
// the image edges: `left` and `top` from the left and top edges, `right` from
// the right edge (less a 5-pixel bias) and `bottom` from the bottom edge.
// `path` is never read. `margin` (negative: 15) is in pixels of the working
// image, at most `workingWidth` pixels wide.
// Returns 0 when measured (all four fields 0 when no outline is found), 1 for a
// margin wider than the working width, an empty image or a working width of 0,
// -2 for an image of an unsupported channel count or sample depth (or memory
// running out); `rect` is written only on 0. No exception reaches the caller.
PHOTOLINE_API int AligmentForBags(cv::Mat image, wchar_t* path, int margin, int workingWidth, RECT& rect);
