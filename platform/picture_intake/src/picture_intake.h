#pragma once
// Making records inside the layer, and the reply in which the decoding
// helper program (photoline-intake-reader) hands a record back.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <string>

#include "PictureIntake/PictureIntake.h"

namespace photoline::picture_intake {

// The helper program that decodes files with FreeImage.
constexpr const char* kIntakeReader = "photoline-intake-reader";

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

inline std::size_t pixelBytes(const ImageData& image) {
  return static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) *
         static_cast<std::size_t>(image.channels);
}

// In the helper: the file decoded with FreeImage (`flags` go to its loader);
// a record of height 0 when it cannot be. Throws std::bad_alloc when memory
// runs out.
RecordPtr decodePicture(const char* path, int flags);

// The reply: "PIR1", then width, height, channels and transparency as
// little-endian 32-bit numbers, then the pixels (none for an empty record).
constexpr std::size_t kReplyHeadBytes = 20;
std::string replyHead(const ImageData& image);

// The size and layout a reply head announces, with the byte count of the
// pixels that must follow; nullopt for a head that is no reply of ours or
// a layout no decoded record has.
struct ReplyLayout {
  ImageData shape;  // pixels stay null
  std::uint64_t pixelBytes = 0;
};
std::optional<ReplyLayout> parseReplyHead(const unsigned char (&head)[kReplyHeadBytes]);

}  // namespace photoline::picture_intake
