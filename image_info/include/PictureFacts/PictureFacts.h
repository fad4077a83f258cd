#pragma once
// Size, sample layout, transparency and colour-profile name of an image file.
#include <cstdint>

#include "photoline/export.h"

// Colour profile of an image file.
struct ProfileInfo {
  // 0 done (also when the file has no profile), 1 a camera raw file carries an
  // embedded profile, 5 the file cannot be read (ProfileName only).
  std::int32_t status;
  // Description of the ICC profile as zero-terminated UTF-16, or empty; at most
  // 255 code units, longer text is cut.
  char16_t name[256];
};

struct ImageInfo {
  std::int32_t width;
  std::int32_t height;
  std::int32_t channels;        // samples per pixel
  std::int32_t interlace;       // PNG only: 0 none, 1 Adam7
  std::int32_t jpegProbeValue;  // JPEG only: the JPEG header probe's number
  std::int32_t bitDepth;        // PNG only: bits per sample
  std::int32_t bitsPerPixel;
  std::int32_t reserved1;       // always -1
  // FreeImage colour type (0 min-is-white, 1 min-is-black, 2 RGB, 3 palette,
  // 4 RGB with alpha, 5 CMYK), or the PNG colour type on PNG files (0 grey,
  // 2 RGB, 3 palette, 4 grey with alpha, 6 RGB with alpha).
  std::int32_t colorType;
  ProfileInfo profile;
  std::int32_t reserved2;       // always -1
  bool transparent;
  std::uint8_t reserved3[8];    // always 0
  std::int32_t status;          // 0 done, 5 the file cannot be read
};

// Every field the file's format gives, from the route its extension picks.
PHOTOLINE_API ImageInfo GetPictureFacts(wchar_t* path);

// The name of the file's colour profile only.
PHOTOLINE_API ProfileInfo ProfileName(wchar_t* path);
