#pragma once
// Which decoder an image file goes to, decided by our own reading of its
// leading bytes. A file is handed to a decoder only when it is one of the
// formats the suite reads (JPEG, PNG, TIFF, BMP, WebP, PNM and PAM, Sun
// raster, Radiance HDR, OpenEXR, JPEG 2000) and OpenCV's own search through
// its decoders would stop at that format's decoder: a file whose bytes would
// also wake a decoder the suite does not use (DICOM, GDAL's, PFM) is refused.
#include <cstddef>
#include <string>

namespace photoline {

// How many leading bytes the sniff looks at (the furthest signature OpenCV's
// decoders look for ends at byte 144).
constexpr std::size_t kImageSniffBytes = 160;

struct ImageSniff {
  bool readable = false;  // the file may be handed to a decoder
  std::string kind;       // the format's name ("PNG", "DICOM", "PFM", "GIF"), "" when unrecognised
};

// The verdict on a file that starts with these bytes (all of the file when it
// is shorter than kImageSniffBytes).
ImageSniff sniffImage(const unsigned char* head, std::size_t size);
ImageSniff sniffImage(const std::string& head);

// Why a refused file is not read: "not an image photoline reads (KIND)"
// ("DICOM files are not read" for DICOM, "not an image (unrecognised data)"
// when nothing matched).
std::string refusedImageReason(const ImageSniff& sniff);

}  // namespace photoline
