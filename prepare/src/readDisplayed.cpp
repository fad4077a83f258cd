// The photo as it is displayed: its pixels in sRGB, turned upright.
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>

#include <jpeglib.h>
#include <lcms2.h>
#include <png.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "common/decode_worker.h"
#include "common/file_reader.h"
#include "common/flatten_alpha.h"
#include "icc/profile_description.h"
#include "prepare.h"

namespace photoline::prepare {
namespace {

// The file's bytes; none for a FIFO, socket or device (refused before any read).
std::string readBytes(const std::string& path) {
  FileReader in(path);
  std::string bytes;
  char chunk[65536];
  for (std::size_t got; (got = in.read(chunk, sizeof chunk)) > 0;) bytes.append(chunk, got);
  return bytes;
}

// ---- Exif orientation (a TIFF structure: "II" or "MM", IFD0, tag 0x0112) ----

unsigned readU16(const unsigned char* p, bool little) { return little ? p[0] | (p[1] << 8) : (p[0] << 8) | p[1]; }
unsigned long readU32(const unsigned char* p, bool little) {
  // The top byte is widened before its shift, because 0x80 << 24 would not fit a 32-bit int.
  return little ? p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<unsigned long>(p[3]) << 24)
                : (static_cast<unsigned long>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
}

// Any structure it cannot follow gives 1, the upright case, so callers need no error path. Offsets
// count from tiff[0], so the caller must pass a pointer to the byte-order mark itself.
int tiffOrientation(const unsigned char* tiff, std::size_t size) {
  if (size < 8) return 1;
  const bool little = tiff[0] == 'I' && tiff[1] == 'I';
  if (!little && !(tiff[0] == 'M' && tiff[1] == 'M')) return 1;
  if (readU16(tiff + 2, little) != 42) return 1;
  const unsigned long ifd = readU32(tiff + 4, little);
  if (ifd > size - 2 || ifd < 8) return 1;
  const unsigned count = readU16(tiff + ifd, little);
  for (unsigned i = 0; i < count; ++i) {
    // Entries take 12 bytes each after the two-byte count: with the directory at 8, they start at
    // 10, 22, 34.
    const std::size_t entry = ifd + 2 + 12 * static_cast<std::size_t>(i);
    if (entry + 12 > size) break;
    if (readU16(tiff + entry, little) != 0x0112) continue;
    if (readU16(tiff + entry + 2, little) != 3) return 1;  // SHORT
    // A SHORT sits in the first two bytes of the value field in either byte order: 6 is 06 00 00
    // 00 or 00 06 00 00.
    const unsigned value = readU16(tiff + entry + 8, little);
    return value >= 1 && value <= 8 ? static_cast<int>(value) : 1;
  }
  return 1;
}

// A TIFF file's embedded ICC profile (IFD0, tag 34675, UNDEFINED or BYTE);
// none when absent or out of the file's bounds.
std::vector<unsigned char> tiffProfile(const unsigned char* tiff, std::size_t size) {
  if (size < 8) return {};
  const bool little = tiff[0] == 'I' && tiff[1] == 'I';
  if (!little && !(tiff[0] == 'M' && tiff[1] == 'M')) return {};
  if (readU16(tiff + 2, little) != 42) return {};
  const unsigned long ifd = readU32(tiff + 4, little);
  if (ifd > size - 2 || ifd < 8) return {};
  const unsigned count = readU16(tiff + ifd, little);
  for (unsigned i = 0; i < count; ++i) {
    const std::size_t entry = ifd + 2 + 12 * static_cast<std::size_t>(i);
    if (entry + 12 > size) break;
    if (readU16(tiff + entry, little) != 34675) continue;
    const unsigned type = readU16(tiff + entry + 2, little);
    if (type != 7 && type != 1) return {};
    const unsigned long length = readU32(tiff + entry + 4, little);
    // Values of up to four bytes are held in the entry itself, so the last field is an offset only
    // beyond that.
    if (length <= 4) return {};  // no profile is that short
    const unsigned long at = readU32(tiff + entry + 8, little);
    // Subtracting rather than adding keeps a huge offset from wrapping the sum: with size 1000 and
    // at 900, a length of 200 exceeds the 100 left and is refused.
    if (at > size || length > size - at) return {};
    return std::vector<unsigned char>(tiff + at, tiff + at + length);
  }
  return {};
}

// ---- JPEG: profile, orientation, and CMYK samples ----

struct JpegError {
  // Must stay the first member: libjpeg knows only this part, and jpegFailed casts its address
  // back to the whole JpegError.
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};
// libjpeg requires error_exit not to return, and its default ends the process. This one jumps back
// to the setjmp in readJpeg instead.
void jpegFailed(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1); }
void jpegQuiet(j_common_ptr, int) {}

struct JpegFacts {
  // Set only at the end of readJpeg. After a failure the profile and orientation may already be
  // filled in, so test this first.
  bool ok = false;
  std::vector<unsigned char> profile;
  int orientation = 1;
  bool cmyk = false;      // four colour channels (CMYK or YCCK)
  bool inverted = false;  // Adobe's inverted CMYK samples
  cv::Mat cmykPixels;     // C, M, Y, K as stored (filled when cmyk and decodeCmyk)
};

JpegFacts readJpeg(const std::string& bytes, bool decodeCmyk) {
  JpegFacts facts;
  jpeg_decompress_struct info{};
  JpegError error{};
  info.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = jpegFailed;
  error.manager.emit_message = jpegQuiet;
  // setjmp gives 0 when set and 1 when jpegFailed jumps here, so a libjpeg error in a later call
  // ends in this block. It comes before jpeg_create_decompress because that call can fail too.
  if (setjmp(error.jump)) {
    jpeg_destroy_decompress(&info);
    facts.ok = false;
    facts.cmykPixels.release();
    return facts;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned long>(bytes.size()));
  // libjpeg drops these segments unless told before the header is read. APP1 carries Exif and APP2
  // the ICC profile; 0xFFFF keeps them whole.
  jpeg_save_markers(&info, JPEG_APP0 + 1, 0xFFFF);
  jpeg_save_markers(&info, JPEG_APP0 + 2, 0xFFFF);
  jpeg_read_header(&info, TRUE);
  JOCTET* icc = nullptr;
  unsigned int iccSize = 0;
  if (jpeg_read_icc_profile(&info, &icc, &iccSize) && icc != nullptr) {
    facts.profile.assign(icc, icc + iccSize);
    std::free(icc);
  }
  // APP1 also carries XMP, hence the signature test. The first Exif segment wins, and its TIFF
  // offsets count from behind the six signature bytes.
  for (jpeg_saved_marker_ptr m = info.marker_list; m != nullptr; m = m->next)
    if (m->marker == JPEG_APP0 + 1 && m->data_length > 6 && std::memcmp(m->data, "Exif\0\0", 6) == 0) {
      facts.orientation = tiffOrientation(m->data + 6, m->data_length - 6);
      break;
    }
  facts.cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
  facts.inverted = facts.cmyk && info.saw_Adobe_marker;
  if (facts.cmyk && decodeCmyk) {
    info.out_color_space = JCS_CMYK;
    jpeg_start_decompress(&info);
    facts.cmykPixels.create(static_cast<int>(info.output_height), static_cast<int>(info.output_width), CV_8UC4);
    while (info.output_scanline < info.output_height) {
      JSAMPROW row = facts.cmykPixels.ptr<unsigned char>(static_cast<int>(info.output_scanline));
      jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
  }
  jpeg_destroy_decompress(&info);
  facts.ok = true;
  return facts;
}

// ---- PNG: iCCP and eXIf ----

struct PngReadState {
  const std::string* bytes;
  std::size_t at;
};
// libpng takes a normal return to mean that all the bytes were delivered, so a short buffer must
// go through png_error, which jumps to the setjmp in readPngFacts.
void pngRead(png_structp png, png_bytep out, png_size_t length) {
  auto* s = static_cast<PngReadState*>(png_get_io_ptr(png));
  if (s->at + length > s->bytes->size()) png_error(png, "truncated");
  std::memcpy(out, s->bytes->data() + s->at, length);
  s->at += length;
}
void pngQuiet(png_structp, png_const_charp) {}

// Both outputs keep the caller's values when the header cannot be read or a chunk is absent, since
// they are set only after png_read_info succeeds.
void readPngFacts(const std::string& bytes, std::vector<unsigned char>& profile, int& orientation) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, pngQuiet);
  if (png == nullptr) return;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return;
  }
  PngReadState state{&bytes, 0};
  png_set_read_fn(png, &state, pngRead);
  png_read_info(png, info);
  png_charp name = nullptr;
  int compression = 0;
  png_bytep data = nullptr;
  png_uint_32 length = 0;
  if (png_get_iCCP(png, info, &name, &compression, &data, &length) && data != nullptr)
    profile.assign(data, data + length);
#ifdef PNG_eXIf_SUPPORTED
  // An eXIf chunk begins directly with the TIFF header, with no "Exif" signature to skip. The data
  // belongs to info, so it is used before the destroy call.
  png_bytep exif = nullptr;
  png_uint_32 exifLength = 0;
  if (png_get_eXIf_1(png, info, &exifLength, &exif) && exif != nullptr) orientation = tiffOrientation(exif, exifLength);
#endif
  png_destroy_read_struct(&png, &info, nullptr);
}

// ---- conversion ----

using Profile = std::unique_ptr<void, decltype(&cmsCloseProfile)>;
using Transform = std::unique_ptr<void, decltype(&cmsDeleteTransform)>;

// Perceptual where the profile carries a perceptual table of its own (the
// rendering its maker chose for images), else relative colorimetric with
// black point compensation (matrix-shaper profiles: Adobe RGB, ROMM, P3).
int intentFor(cmsHPROFILE profile, cmsUInt32Number& flags) {
  flags = cmsFLAGS_NOCACHE;
  if (cmsIsCLUT(profile, INTENT_PERCEPTUAL, LCMS_USED_AS_INPUT)) return INTENT_PERCEPTUAL;
  flags |= cmsFLAGS_BLACKPOINTCOMPENSATION;
  return INTENT_RELATIVE_COLORIMETRIC;
}

// Pixels of `format` in `from` converted to 8-bit B, G, R (with alpha kept
// when the input has it). Empty when the profile does not fit the pixels.
cv::Mat toSrgb(const cv::Mat& from, cmsHPROFILE profile, cmsUInt32Number format, int outType, cmsUInt32Number outFormat,
               std::string& intentName) {
  Profile srgb(cmsCreate_sRGBProfile(), cmsCloseProfile);
  cmsUInt32Number flags = 0;
  const int intent = intentFor(profile, flags);
  // BGRA has four matrix channels but three colour channels, so its alpha must be copied across;
  // CMYK has four of both and gets no flag.
  if (from.channels() == 4 && T_CHANNELS(format) == 3) flags |= cmsFLAGS_COPY_ALPHA;
  Transform t(cmsCreateTransform(profile, format, srgb.get(), outFormat, static_cast<cmsUInt32Number>(intent), flags),
              cmsDeleteTransform);
  if (!t) return cv::Mat();
  intentName = intent == INTENT_PERCEPTUAL ? "perceptual" : "relative colorimetric with black point compensation";
  cv::Mat out(from.size(), outType, cv::Scalar::all(255));
  for (int y = 0; y < from.rows; ++y)
    cmsDoTransform(t.get(), from.ptr(y), out.ptr(y), static_cast<cmsUInt32Number>(from.cols));
  return out;
}

// Judges by the text alone: "sRGB IEC61966-2.1" matches and "Adobe RGB (1998)" does not. The test
// is case-sensitive.
bool isSrgbProfile(const std::vector<unsigned char>& bytes) {
  const std::wstring description = profileDescription(bytes.data(), bytes.size());
  return description.find(L"sRGB") != std::wstring::npos;
}


}  // namespace

// Orientations 5 to 8 swap width and height. 1 and values out of range return the input itself,
// sharing its pixels.
cv::Mat orientUpright(const cv::Mat& image, int orientation) {
  cv::Mat out;
  switch (orientation) {
    case 2: cv::flip(image, out, 1); break;
    case 3: cv::rotate(image, out, cv::ROTATE_180); break;
    case 4: cv::flip(image, out, 0); break;
    case 5: cv::transpose(image, out); break;
    case 6: cv::rotate(image, out, cv::ROTATE_90_CLOCKWISE); break;
    case 7:
      // Mirrors about the other diagonal: the stored top-left pixel stays put in the transpose,
      // and the half turn takes it to the bottom right.
      cv::transpose(image, out);
      cv::rotate(out, out, cv::ROTATE_180);
      break;
    case 8: cv::rotate(image, out, cv::ROTATE_90_COUNTERCLOCKWISE); break;
    default: return image;
  }
  return out;
}

// The signature decides where the profile and orientation come from. The pixels then come from
// readImageIsolated, or from readJpeg for a CMYK photo with a usable profile. Conversion goes
// first, then flattening, then turning. When nothing can be decoded, bgr is left unset.
Displayed readDisplayed(const std::string& path) {
  Displayed shown;
  const std::string bytes = readBytes(path);
  const bool jpeg = bytes.size() > 3 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
                    static_cast<unsigned char>(bytes[1]) == 0xD8;
  const bool png = bytes.size() > 8 && std::memcmp(bytes.data(), "\x89PNG\r\n\x1a\n", 8) == 0;
  std::vector<unsigned char> profile;
  JpegFacts facts;
  if (jpeg) {
    facts = readJpeg(bytes, true);
    if (facts.ok) {
      profile = facts.profile;
      shown.orientation = facts.orientation;
    }
  } else if (png) {
    readPngFacts(bytes, profile, shown.orientation);
  } else if (bytes.size() > 8 && (std::memcmp(bytes.data(), "II*\0", 4) == 0 || std::memcmp(bytes.data(), "MM\0*", 4) == 0)) {
    profile = tiffProfile(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  }

  cv::Mat image;
  if (facts.ok && facts.cmyk && !facts.cmykPixels.empty() && !profile.empty()) {
    // CMYK through its own profile; Adobe's files store the samples inverted.
    Profile p(cmsOpenProfileFromMem(profile.data(), static_cast<cmsUInt32Number>(profile.size())), cmsCloseProfile);
    if (p && cmsGetColorSpace(p.get()) == cmsSigCmykData)
      image = toSrgb(facts.cmykPixels, p.get(), facts.inverted ? TYPE_CMYK_8_REV : TYPE_CMYK_8, CV_8UC3, TYPE_BGR_8,
                     shown.intent);
    if (!image.empty()) {
      shown.profileName = profileName(profile);
      shown.converted = true;
    }
  }
  // Also reached by a CMYK photo whose profile is missing or does not fit.
  if (image.empty()) {
    try {
      image = readImageIsolated(path, cv::IMREAD_UNCHANGED);  // in a worker: a crash costs this photo
    } catch (const cv::Exception&) {
      return shown;
    }
    // The lcms formats below are all 8-bit, so 16-bit samples are reduced first.
    image = eightBit(image);
    if (image.empty()) return shown;
    // A CMYK photo that got this far was not converted through its profile above, so the profile
    // is neither applied nor named.
    if (!profile.empty() && !(facts.ok && facts.cmyk)) {
      shown.profileName = profileName(profile);
      Profile p(cmsOpenProfileFromMem(profile.data(), static_cast<cmsUInt32Number>(profile.size())), cmsCloseProfile);
      const cmsColorSpaceSignature space = p ? cmsGetColorSpace(p.get()) : cmsSigRgbData;
      // A profile that is sRGB already leaves the pixels as they are.
      if (p && !isSrgbProfile(profile)) {
        // Stays empty unless the profile's colour space fits the channel count: a grey profile on
        // a three-channel image matches no branch, and the pixels stay as decoded.
        cv::Mat converted;
        if (space == cmsSigRgbData && image.channels() == 3)
          converted = toSrgb(image, p.get(), TYPE_BGR_8, CV_8UC3, TYPE_BGR_8, shown.intent);
        else if (space == cmsSigRgbData && image.channels() == 4)
          converted = toSrgb(image, p.get(), TYPE_BGRA_8, CV_8UC4, TYPE_BGRA_8, shown.intent);
        else if (space == cmsSigGrayData && image.channels() == 1)
          converted = toSrgb(image, p.get(), TYPE_GRAY_8, CV_8UC3, TYPE_BGR_8, shown.intent);
        if (!converted.empty()) {
          image = converted;
          shown.converted = true;
        }
      }
    }
  }
  // onWhite follows the conversion because a converted BGRA picture still carries its alpha.
  shown.bgr = orientUpright(onWhite(image), shown.orientation);
  return shown;
}

std::string profileName(const std::vector<unsigned char>& profile) {
  const std::wstring d = profileDescription(profile.data(), profile.size());
  std::string out;
  // Each character outside ASCII becomes one '?': "Écran" gives "?cran".
  for (wchar_t c : d) out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

}  // namespace photoline::prepare
