// In the helper: decoding an image file with FreeImage into a packed byte
// record.
#include <FreeImage.h>

#include <cstdio>
#include <memory>

#include "common/file_reader.h"

#include "picture_intake.h"

namespace photoline::picture_intake {
namespace {

// The file the decoder reads through our own I/O routines, so that a read that
// finds nothing left (the data ended before the decoder was done) is noticed:
// decoders fill in the missing part of a truncated file and report success.
struct Source {
  FileReader* file = nullptr;
  bool ranOut = false;
};

unsigned DLL_CALLCONV readProc(void* buffer, unsigned size, unsigned count, fi_handle handle) {
  auto* source = static_cast<Source*>(handle);
  const std::size_t got = source->file->readItems(buffer, size, count);
  if (got == 0 && size > 0 && count > 0) source->ranOut = true;
  return static_cast<unsigned>(got);
}

unsigned DLL_CALLCONV writeProc(void*, unsigned, unsigned, fi_handle) { return 0; }

int DLL_CALLCONV seekProc(fi_handle handle, long offset, int origin) {
  return static_cast<Source*>(handle)->file->seek(offset, origin) ? 0 : -1;
}

long DLL_CALLCONV tellProc(fi_handle handle) { return static_cast<long>(static_cast<Source*>(handle)->file->tell()); }

struct BitmapDeleter {
  void operator()(FIBITMAP* dib) const { FreeImage_Unload(dib); }
};
using Bitmap = std::unique_ptr<FIBITMAP, BitmapDeleter>;

// Any decoded bitmap as an 8-bit-per-sample one with 24 or 32 bits per pixel.
Bitmap toStandardBitmap(FIBITMAP* dib) {
  const FREE_IMAGE_TYPE type = FreeImage_GetImageType(dib);
  if (type == FIT_BITMAP) {
    const bool alpha = FreeImage_GetBPP(dib) == 32 || FreeImage_IsTransparent(dib);
    return Bitmap(alpha ? FreeImage_ConvertTo32Bits(dib) : FreeImage_ConvertTo24Bits(dib));
  }
  if (type == FIT_RGB16) return Bitmap(FreeImage_ConvertTo24Bits(dib));
  if (type == FIT_RGBA16) return Bitmap(FreeImage_ConvertTo32Bits(dib));
  // Single-sample and floating-point images: scaled to 8-bit samples first.
  Bitmap standard(FreeImage_ConvertToType(dib, FIT_BITMAP, TRUE));
  if (!standard) return nullptr;
  return toStandardBitmap(standard.get());
}

}  // namespace

RecordPtr decodePicture(const char* path, int flags) {
  RecordPtr empty(new ImageData());
  FileReader file(path);
  if (!file) return empty;

  Source source;
  source.file = &file;
  FreeImageIO io{readProc, writeProc, seekProc, tellProc};
  FREE_IMAGE_FORMAT format = FreeImage_GetFileTypeFromHandle(&io, &source, 0);
  if (format == FIF_UNKNOWN) format = FreeImage_GetFIFFromFilename(path);
  if (format == FIF_UNKNOWN || !FreeImage_FIFSupportsReading(format)) return empty;
  file.seek(0, SEEK_SET);
  source.ranOut = false;

  Bitmap dib(FreeImage_LoadFromHandle(format, &io, &source, flags));
  if (!dib || source.ranOut || !FreeImage_HasPixels(dib.get())) return empty;
  Bitmap standard = toStandardBitmap(dib.get());
  dib.reset();
  if (!standard) return empty;

  const int width = static_cast<int>(FreeImage_GetWidth(standard.get()));
  const int height = static_cast<int>(FreeImage_GetHeight(standard.get()));
  const int channels = FreeImage_GetBPP(standard.get()) == 32 ? 4 : 3;
  if (width <= 0 || height <= 0) return empty;

  RecordPtr image = newRecord(width, height, channels);
  bool seeThrough = false;
  for (int y = 0; y < height; ++y) {
    // FreeImage keeps the bottom row first.
    const BYTE* in = FreeImage_GetScanLine(standard.get(), height - 1 - y);
    unsigned char* out = image->pixels + static_cast<std::size_t>(y) * width * channels;
    for (int x = 0; x < width; ++x, in += channels, out += channels) {
      out[0] = in[FI_RGBA_RED];
      out[1] = in[FI_RGBA_GREEN];
      out[2] = in[FI_RGBA_BLUE];
      if (channels == 4) {
        out[3] = in[FI_RGBA_ALPHA];
        if (out[3] != 255) seeThrough = true;
      }
    }
  }
  image->transparency = seeThrough ? 1 : 0;
  return image;
}

}  // namespace photoline::picture_intake
