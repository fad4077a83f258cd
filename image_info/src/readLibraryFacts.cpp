// In the helper: size, sample layout, colour type, transparency and ICC
// profile of a common-format file through FreeImage.
#include <FreeImage.h>

#include "image_info.h"

namespace photoline::image_info {
namespace {

constexpr int kFormatJpegLibrary = FIF_JPEG;
static_assert(kFormatJpegLibrary == kFormatJpeg, "JPEG has the image library's own number");

// A loaded bitmap, unloaded on every path.
class Bitmap {
 public:
  Bitmap(int format, const char* path, int flags) : dib_(loadBitmap(format, path, flags)) {}
  ~Bitmap() {
    if (dib_ != nullptr) FreeImage_Unload(dib_);
  }
  Bitmap(const Bitmap&) = delete;
  Bitmap& operator=(const Bitmap&) = delete;

  FIBITMAP* get() const { return dib_; }

 private:
  FIBITMAP* dib_;
};

// Samples per pixel from the bytes of one scan line, by the sample size of
// the image type; -1 for types without one of those sample sizes.
std::int32_t channelsOf(FIBITMAP* dib) {
  const unsigned width = FreeImage_GetWidth(dib);
  if (width == 0) return -1;  // nothing to divide by
  // Integer division: 1-bit and 4-bit images wider than one pixel give 0.
  const unsigned q = FreeImage_GetLine(dib) / width;
  switch (FreeImage_GetImageType(dib)) {
    case FIT_BITMAP:
      return static_cast<std::int32_t>(q);
    case FIT_UINT16:
    case FIT_RGB16:
    case FIT_RGBA16:
      return static_cast<std::int32_t>(q / 2);
    case FIT_FLOAT:
    case FIT_RGBF:
    case FIT_RGBAF:
      return static_cast<std::int32_t>(q / 4);
    default:
      return -1;
  }
}

}  // namespace

LibraryFacts readLibraryFacts(int format, const char* path, bool wholePicture) {
  // The JPEG loader reads the frame header, the colour components and the
  // ICC segments before any pixel: the same bitmap header, colour type and
  // profile as a whole load, without decoding the picture. Other formats
  // either cannot load without pixels or take their colour type or
  // transparency from the pixels, so they load whole.
  const int flags = format == kFormatJpeg && !wholePicture ? FIF_LOAD_NOPIXELS : 0;
  LibraryFacts facts;
  Bitmap bitmap(format, path, flags);
  FIBITMAP* dib = bitmap.get();
  if (dib == nullptr) return facts;
  facts.loaded = true;
  facts.width = static_cast<std::int32_t>(FreeImage_GetWidth(dib));
  facts.height = static_cast<std::int32_t>(FreeImage_GetHeight(dib));
  facts.bitsPerPixel = static_cast<std::int32_t>(FreeImage_GetBPP(dib));
  facts.channels = channelsOf(dib);
  facts.colorType = static_cast<std::int32_t>(FreeImage_GetColorType(dib));
  facts.transparent = FreeImage_IsTransparent(dib) != FALSE;
  const FIICCPROFILE* icc = FreeImage_GetICCProfile(dib);
  if (icc != nullptr && icc->size > 0 && icc->data != nullptr)
    facts.icc.assign(static_cast<const char*>(icc->data), static_cast<std::size_t>(icc->size));
  return facts;
}

}  // namespace photoline::image_info
