#pragma once
// Whether a photograph shows skin (a human model wearing the product), and
// what share of the frame it covers.
#include <opencv2/core.hpp>

#include "photoline/export.h"

// 0 when searched (hasSkin and skinPercent, the summed skin-blob area as a
// truncated percentage of the pixel count); 2 for an image without data or one
// the skin search cannot read (not 8-bit B, G, R; memory running out), with
// hasSkin false and skinPercent 0. No exception reaches the caller.
PHOTOLINE_API int HaveSkin(cv::Mat image, bool& hasSkin, int& skinPercent);

// Placeholder: result 0 (no model) for every image; returns 0.
PHOTOLINE_API int HumanModelDll(cv::Mat image, int& result);
