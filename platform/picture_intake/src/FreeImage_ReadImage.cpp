// Decoding an image file into a packed byte record. FreeImage decodes in the
// helper program photoline-intake-reader, within a memory and a time limit:
// a file that crashes the decoder, runs it out of memory or hangs it gives a
// record of height 0 like any other file that cannot be decoded.
#include <new>
#include <optional>
#include <string>

#include "common/helper_process.h"
#include "common/paths.h"
#include "picture_intake.h"

namespace {

// Paths longer than this (in UTF-8 bytes, terminator included) are refused.
constexpr std::size_t kPathBytes = 4096;

ImageData* decode(const wchar_t* path, int flags) {
  const std::optional<std::string> narrow = photoline::narrowPath(path, kPathBytes);
  if (!narrow) return photoline::picture_intake::emptyRecord();
  const photoline::HelperRun run =
      photoline::runHelper(photoline::picture_intake::kIntakeReader, {std::to_string(flags), *narrow});
  unsigned char head[photoline::picture_intake::kReplyHeadBytes];
  if (!run.completed || !run.output.read(0, head, sizeof head)) return photoline::picture_intake::emptyRecord();
  const std::optional<photoline::picture_intake::ReplyLayout> layout = photoline::picture_intake::parseReplyHead(head);
  if (!layout || run.output.size() != sizeof head + layout->pixelBytes) return photoline::picture_intake::emptyRecord();
  if (layout->pixelBytes == 0) return photoline::picture_intake::emptyRecord();

  const ImageData& shape = layout->shape;
  photoline::picture_intake::RecordPtr image =
      photoline::picture_intake::newRecord(shape.width, shape.height, shape.channels);
  if (!run.output.read(sizeof head, image->pixels, photoline::picture_intake::pixelBytes(*image)))
    return photoline::picture_intake::emptyRecord();
  image->transparency = shape.transparency;
  return image.release();
}

}  // namespace

ImageData* FreeImage_ReadImage(wchar_t* path, int flags) {
  try {
    return decode(path, flags);
  } catch (const std::bad_alloc&) {
    return photoline::picture_intake::emptyRecord();
  }
}
