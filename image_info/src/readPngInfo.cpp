// PNG files: the header and the iCCP chunk through libpng.
#include <csetjmp>
#include <cstdio>

#include <png.h>

#include "common/file_reader.h"
#include "image_info.h"

namespace photoline::image_info {
namespace {

constexpr int kStatusUnreadable = 5;
constexpr std::size_t kSignatureBytes = 8;
constexpr int kTransparentChannels = 4;

// What the header gives; profile points into libpng's info structure and
// stays valid until the structures are released.
struct PngHeader {
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  int interlace = 0;
  int bitDepth = 0;
  int colorType = 0;
  int channels = 0;
  png_bytep profile = nullptr;
  png_uint_32 profileLength = 0;
};

// A read opened on a PNG file, released on every path.
class PngRead {
 public:
  explicit PngRead(const char* path) : file_(path) {}
  ~PngRead() {
    if (png_ != nullptr) png_destroy_read_struct(&png_, info_ != nullptr ? &info_ : nullptr, nullptr);
  }
  PngRead(const PngRead&) = delete;
  PngRead& operator=(const PngRead&) = delete;

  bool opened() const { return file_.isOpen(); }

  bool hasSignature() {
    png_byte signature[kSignatureBytes];
    return file_.read(signature, kSignatureBytes) == kSignatureBytes &&
           png_sig_cmp(signature, 0, kSignatureBytes) == 0;
  }

  // Read the header chunks; false on any libpng error.
  bool readHeader(PngHeader& header) {
    png_ = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png_ == nullptr) return false;
    info_ = png_create_info_struct(png_);
    if (info_ == nullptr) return false;
    return readHeaderChunks(png_, info_, &file_, &header);
  }

 private:
  // libpng reports errors by a long jump back here: nothing in this frame has
  // a destructor, and nothing changed after setjmp is read after the jump.
  static bool readHeaderChunks(png_structp png, png_infop info, FileReader* file, PngHeader* header) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_read_fn(png, file, readData);
    png_set_sig_bytes(png, static_cast<int>(kSignatureBytes));
    png_read_info(png, info);
    header->width = png_get_image_width(png, info);
    header->height = png_get_image_height(png, info);
    header->interlace = png_get_interlace_type(png, info);
    header->bitDepth = png_get_bit_depth(png, info);
    header->colorType = png_get_color_type(png, info);
    header->channels = png_get_channels(png, info);
    if (png_get_valid(png, info, PNG_INFO_iCCP)) {
      png_charp name = nullptr;
      int compression = 0;
      png_get_iCCP(png, info, &name, &compression, &header->profile, &header->profileLength);
    }
    return true;
  }

  // libpng's own file reading: all the bytes asked for, or its error.
  static void readData(png_structp png, png_bytep data, png_size_t length) {
    if (static_cast<FileReader*>(png_get_io_ptr(png))->read(data, length) != length) png_error(png, "Read Error");
  }

  FileReader file_;
  png_structp png_ = nullptr;
  png_infop info_ = nullptr;
};

void reportOpenFailure() { std::printf("_wfopen failed!\n"); }

}  // namespace

void readPngInfo(const char* path, ImageInfo& info) {
  PngRead read(path);
  if (!read.opened()) {
    reportOpenFailure();
    info.status = kStatusUnreadable;
    return;
  }
  if (!read.hasSignature()) {
    info.status = kStatusUnreadable;
    return;
  }
  PngHeader header;
  if (!read.readHeader(header)) {
    info.status = kStatusUnreadable;
    return;
  }
  info.width = static_cast<std::int32_t>(header.width);
  info.height = static_cast<std::int32_t>(header.height);
  info.interlace = header.interlace;
  info.bitDepth = header.bitDepth;
  info.colorType = header.colorType;
  info.channels = header.channels;
  info.bitsPerPixel = header.bitDepth * header.channels;
  info.transparent = header.channels == kTransparentChannels;
  if (header.profile != nullptr) setName(info.profile.name, profileDescription(header.profile, header.profileLength));
  info.status = 0;
}

void readPngProfile(const char* path, ProfileInfo& profile) {
  PngRead read(path);
  if (!read.opened()) {
    reportOpenFailure();
    profile.status = kStatusUnreadable;
    return;
  }
  // Not a PNG, or a broken one: no profile, but done.
  PngHeader header;
  profile.status = 0;
  if (!read.hasSignature() || !read.readHeader(header) || header.profile == nullptr) return;
  setName(profile.name, profileDescription(header.profile, header.profileLength));
}

}  // namespace photoline::image_info
