#pragma once
// Making records inside the layer.
#include <cstddef>
#include <memory>
#include <new>

#include "picture_intake/PictureIntake.h"

namespace picture_intake {

struct RecordDeleter {
  void operator()(ImageData* image) const { ReleaseImageData(image); }
};
using RecordPtr = std::unique_ptr<ImageData, RecordDeleter>;

// A record that holds no image (height 0); null only when memory runs out.
inline ImageData* emptyRecord() { return new (std::nothrow) ImageData(); }

// A record of the given size with zeroed pixels.
inline RecordPtr newRecord(int width, int height, int channels) {
  RecordPtr image(new ImageData());
  const std::size_t bytes =
      static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * static_cast<std::size_t>(channels);
  image->pixels = new unsigned char[bytes]();
  image->width = width;
  image->height = height;
  image->channels = channels;
  return image;
}

// True when the record holds pixels that can be read as width x height x channels.
inline bool holdsImage(const ImageData* image) {
  return image && image->width > 0 && image->height > 0 && image->channels > 0 && image->pixels;
}

}  // namespace picture_intake
