// Camera raw files through LibRaw: the visible size and the embedded profile.
#include <memory>

#include <libraw/libraw.h>

#include "picture_facts.h"

namespace photoline::picture_facts {
namespace {

// Files up to this size are read through LibRaw's buffered stream.
constexpr long long kMaxBufferedBytes = 262144000;
constexpr int kStatusUnreadable = 5;
constexpr int kStatusEmbeddedProfile = 1;

// A processor with a file opened (or not): its data is released on every path.
struct RawFile {
  explicit RawFile(const char* path) : processor(std::make_unique<LibRaw>(0)) {
    openResult = path != nullptr ? processor->open_file(path, kMaxBufferedBytes) : LIBRAW_IO_ERROR;
  }
  ~RawFile() { processor->recycle(); }
  RawFile(const RawFile&) = delete;
  RawFile& operator=(const RawFile&) = delete;

  bool opened() const { return openResult == LIBRAW_SUCCESS; }

  // Status 1 and the description of an embedded profile; status 0 without one.
  void embeddedProfile(ProfileInfo& profile) const {
    const auto& color = processor->imgdata.color;
    if (color.profile != nullptr && color.profile_length > 0) {
      profile.status = kStatusEmbeddedProfile;
      setName(profile.name, profileDescription(color.profile, color.profile_length));
    } else {
      profile.status = 0;
    }
  }

  std::unique_ptr<LibRaw> processor;  // large: kept off the stack
  int openResult = LIBRAW_IO_ERROR;
};

}  // namespace

void readRawInfo(const char* path, ImageInfo& info) {
  RawFile raw(path);
  if (!raw.opened()) {
    info.width = 0;
    info.height = 0;
    info.status = kStatusUnreadable;
    return;
  }
  // Into the image buffer; its result is not examined. The pixel data is
  // never unpacked: LibRaw refuses raw2image before unpack, so the sizes and
  // profile read below are those the file's header gave when it was opened
  // (and a file whose pixels are damaged still reports them).
  raw.processor->raw2image();
  info.width = raw.processor->imgdata.sizes.width;
  info.height = raw.processor->imgdata.sizes.height;
  raw.embeddedProfile(info.profile);
  info.status = 0;
}

void readRawProfile(const char* path, ProfileInfo& profile) {
  // A file LibRaw cannot open simply has no profile.
  RawFile raw(path);
  raw.embeddedProfile(profile);
}

}  // namespace photoline::picture_facts
