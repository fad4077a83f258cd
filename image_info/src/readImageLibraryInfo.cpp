// Common formats through FreeImage: size, sample layout, colour type,
// transparency and the ICC profile.
#include <FreeImage.h>

#include "load_bitmap.h"
#include "picture_facts.h"

namespace photoline::picture_facts {
namespace {

constexpr int kStatusUnreadable = 5;

// A loaded bitmap, unloaded on every path.
class Bitmap {
 public:
  Bitmap(int format, const char* path) : dib_(loadBitmap(format, path)) {}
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

void storeProfile(FIBITMAP* dib, ProfileInfo& profile) {
  const FIICCPROFILE* icc = FreeImage_GetICCProfile(dib);
  if (icc != nullptr && icc->size > 0 && icc->data != nullptr)
    setName(profile.name, profileDescription(icc->data, icc->size));
  profile.status = 0;
}

}  // namespace

bool readImageLibraryInfo(int format, const char* path, ImageInfo& info) {
  Bitmap bitmap(format, path);
  FIBITMAP* dib = bitmap.get();
  if (dib == nullptr) {
    info.status = kStatusUnreadable;
    return false;
  }
  info.width = static_cast<std::int32_t>(FreeImage_GetWidth(dib));
  info.height = static_cast<std::int32_t>(FreeImage_GetHeight(dib));
  info.bitsPerPixel = static_cast<std::int32_t>(FreeImage_GetBPP(dib));
  info.channels = channelsOf(dib);
  info.colorType = static_cast<std::int32_t>(FreeImage_GetColorType(dib));
  info.transparent = FreeImage_IsTransparent(dib) != FALSE;
  storeProfile(dib, info.profile);
  return true;
}

void readImageLibraryProfile(int format, const char* path, ProfileInfo& profile) {
  Bitmap bitmap(format, path);
  if (bitmap.get() == nullptr) {
    profile.status = kStatusUnreadable;
    return;
  }
  storeProfile(bitmap.get(), profile);
}

}  // namespace photoline::picture_facts
