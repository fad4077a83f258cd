// In the helper: a camera raw file through LibRaw, its visible size and
// embedded profile.
#include <memory>

#include <libraw/libraw.h>

#include "image_info.h"

namespace photoline::image_info {
namespace {

// Files up to this size are read through LibRaw's buffered stream.
constexpr long long kMaxBufferedBytes = 262144000;

}  // namespace

RawFacts readRawFacts(const char* path, bool forInfo) {
  RawFacts facts;
  auto processor = std::make_unique<LibRaw>(0);  // large: kept off the stack
  const int opened = path != nullptr ? processor->open_file(path, kMaxBufferedBytes) : LIBRAW_IO_ERROR;
  facts.opened = opened == LIBRAW_SUCCESS;
  if (forInfo && facts.opened) {
    // Into the image buffer; its result is not examined. The pixel data is
    // never unpacked: LibRaw refuses raw2image before unpack, so the sizes
    // and profile read below are those the file's header gave when it was
    // opened (and a file whose pixels are damaged still reports them).
    processor->raw2image();
    facts.width = processor->imgdata.sizes.width;
    facts.height = processor->imgdata.sizes.height;
  }
  const auto& color = processor->imgdata.color;
  if (color.profile != nullptr && color.profile_length > 0)
    facts.profile.assign(static_cast<const char*>(color.profile), color.profile_length);
  processor->recycle();
  return facts;
}

}  // namespace photoline::image_info
