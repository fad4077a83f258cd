/*
 * Turns a finished square into the bytes of a JPEG or PNG file, entirely in memory, with an sRGB
 * profile embedded. encodeListing fetches the profile, checks the picture and passes both to one
 * of two encoders. An error inside libjpeg or libpng jumps back into the encoder that called it,
 * which releases the library's state and returns an empty string, so callers test for emptiness.
 * The profile is built on first use and shared by later calls.
 */
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>

#include <jpeglib.h>
#include <lcms2.h>
#include <png.h>

#include "prepare.h"

namespace photoline::prepare {
namespace {

// manager must stay the first member: libjpeg hands back only a pointer to it, and jpegFailed
// casts that pointer to the whole struct to reach jump.
struct JpegError {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

// libjpeg requires error_exit not to return, hence the jump back into encodeJpeg.
void jpegFailed(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1); }

// JPEG with every channel at full resolution (4:4:4): an 8 x 8 block holding no
// product pixel is flat white and decodes to exact (255, 255, 255).
std::string encodeJpeg(const cv::Mat& square, int quality, const std::vector<unsigned char>& profile) {
  jpeg_compress_struct info{};
  JpegError error{};
  // The error manager is attached before jpeg_create_compress, since creating the compressor can
  // already fail and report through it.
  info.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = jpegFailed;
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  std::string bytes;
  if (setjmp(error.jump)) {
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return std::string();
  }
  jpeg_create_compress(&info);
  // With a null buffer and size 0 libjpeg allocates the memory itself and enlarges it as needed;
  // releasing it stays with this function, on both ways out.
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = static_cast<JDIMENSION>(square.cols);
  info.image_height = static_cast<JDIMENSION>(square.rows);
  info.input_components = 3;
  info.in_color_space = JCS_EXT_BGR;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  // The defaults halve the colour channels in both directions; factors of 1 for all three
  // components keep them whole. This has to follow jpeg_set_defaults, which would overwrite it.
  for (int c = 0; c < 3; ++c) {
    info.comp_info[c].h_samp_factor = 1;
    info.comp_info[c].v_samp_factor = 1;
  }
  info.dct_method = JDCT_ISLOW;
  jpeg_start_compress(&info, TRUE);
  // The profile goes into APP2 markers, which are accepted only after jpeg_start_compress and
  // before the first scanline.
  jpeg_write_icc_profile(&info, profile.data(), static_cast<unsigned int>(profile.size()));
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(square.ptr<unsigned char>(static_cast<int>(info.next_scanline)));
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  // buffer and size hold their final values only once jpeg_finish_compress has run.
  bytes.assign(reinterpret_cast<const char*>(buffer), size);
  jpeg_destroy_compress(&info);
  std::free(buffer);
  return bytes;
}

void pngWrite(png_structp png, png_bytep data, png_size_t length) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

// Does nothing because the bytes go to a string; passing null instead would select libpng's
// default flush, which treats the io pointer as a FILE.
void pngFlush(png_structp) {}

std::string encodePng(const cv::Mat& square, const std::vector<unsigned char>& profile) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return std::string();
  png_infop info = png_create_info_struct(png);
  std::string bytes;
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return std::string();
  }
  png_set_write_fn(png, &bytes, pngWrite, pngFlush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(square.cols), static_cast<png_uint_32>(square.rows), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_iCCP(png, info, "sRGB", PNG_COMPRESSION_TYPE_BASE, profile.data(), static_cast<png_uint_32>(profile.size()));
  png_write_info(png, info);
  // OpenCV rows are B, G, R while the header declares RGB, so libpng swaps the channels as it
  // writes each row.
  png_set_bgr(png);
  for (int y = 0; y < square.rows; ++y) png_write_row(png, const_cast<png_bytep>(square.ptr<unsigned char>(y)));
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return bytes;
}

}  // namespace

std::vector<unsigned char> srgbProfile() {
  // Made once: Little CMS stamps a profile with the time it was made, and
  // the file's bytes must depend only on the photo and the options. The
  // header's creation date (bytes 24..35) is set to 2000-01-01 00:00:00; the
  // profile carries no MD5 identifier that would have to follow it.
  static const std::vector<unsigned char> made = [] {
    std::unique_ptr<void, decltype(&cmsCloseProfile)> profile(cmsCreate_sRGBProfile(), cmsCloseProfile);
    cmsUInt32Number size = 0;
    // The first call with a null buffer only asks for the size; 128 bytes is the length of an ICC
    // header, so the date written below lies inside the data.
    if (!profile || !cmsSaveProfileToMem(profile.get(), nullptr, &size) || size < 128) return std::vector<unsigned char>();
    std::vector<unsigned char> bytes(size);
    if (!cmsSaveProfileToMem(profile.get(), bytes.data(), &size) || size < 128) return std::vector<unsigned char>();
    bytes.resize(size);
    const unsigned char date[12] = {0x07, 0xD0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0};
    std::memcpy(bytes.data() + 24, date, sizeof date);
    return bytes;
  }();
  return made;
}

std::string encodeListing(const cv::Mat& square, const std::string& format, int quality) {
  const std::vector<unsigned char> profile = srgbProfile();
  // The encoders read three bytes per pixel, so other sample types are refused here. A failed
  // profile is kept as an empty vector, and later calls then fail here too.
  if (profile.empty() || square.type() != CV_8UC3 || !square.isContinuous()) return std::string();
  return format == "png" ? encodePng(square, profile) : encodeJpeg(square, quality, profile);
}

}  // namespace photoline::prepare
