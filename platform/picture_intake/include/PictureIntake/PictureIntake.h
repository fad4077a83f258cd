#pragma once
// PictureIntake: the in-house image reader of the production line. It decodes
// image files into plain byte records, reduces them, and separates a product
// from its background. Every record it hands out is released with
// ReleaseImageData.
#include <cstdint>

#include "photoline/export.h"

// A decoded image: rows packed top to bottom without gaps, `channels` bytes per
// pixel. Three-byte pixels are red, green, blue; four-byte ones red, green,
// blue, alpha; one-byte ones a single value. A record whose height is 0 holds
// no image (the file could not be decoded) and no pixels.
struct ImageData {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t channels = 0;
  unsigned char* pixels = nullptr;  // width * height * channels bytes, allocated with new[]
  std::int32_t transparency = 0;    // 1 when some pixel is not fully opaque
};

// Decode an image file. `flags` are handed to the decoder (0: its defaults).
// Images with an alpha channel, or with a transparent palette entry, come back
// with four channels, all others with three. A file that is missing, empty,
// truncated or not an image gives a record of height 0. Null only when memory
// runs out (so for the other routines).
PHOTOLINE_API ImageData* FreeImage_ReadImage(wchar_t* path, int flags);

// A new record holding `image` reduced by `factor` (1 or less, or not a number:
// the same size), three bytes per pixel, red, green, blue. Each output pixel is
// the mean of the input pixels whose centres fall inside it; alpha is flattened
// first (alpha 0 gives white, any other alpha scales the colour by alpha / 255).
// `image` is left unchanged. An empty input gives a record of height 0.
PHOTOLINE_API ImageData* ResizeImage(ImageData* image, float factor);

// Separate the product from the background: a new record of the same width and
// height with one byte per pixel. The background colour is taken from the
// picture's outermost frame; pixels clearly unlike it seed the object, pixels
// close to it seed the background, and a watershed on the colour gradient
// decides the rest. On a light background (luminance 123 or more) the object is
// 255 and the background 0; on a dark one the object is 0 and the background
// 255. An empty input gives a record of height 0.
PHOTOLINE_API ImageData* watershedSegment(ImageData* image);

// Release a record and its pixels (null is allowed).
PHOTOLINE_API void ReleaseImageData(ImageData* image);

// Decode an image file into `image` with OpenCV's imread `flags` (-1: as stored,
// all channels and sample depth kept). 0 when decoded; otherwise `image` is
// left empty and the result is 1.
namespace cv { class Mat; }
PHOTOLINE_API int ReadImageToMat(wchar_t* path, cv::Mat& image, int flags);
