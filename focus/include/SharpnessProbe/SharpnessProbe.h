#pragma once
// SharpnessProbe: grades how sharply a product photograph is focused.
#include <opencv2/core.hpp>

#include "photoline/export.h"

// Focus grade of an 8-bit photo (B, G, R; a one-channel image is read as its
// own green channel): 0 no sharp detail, 1 sharp detail over only part of the
// detailed region, 2 sharp. OpenCV errors (an empty image, say) reach the caller.
PHOTOLINE_API int SharpnessProbeNew(cv::Mat image);
