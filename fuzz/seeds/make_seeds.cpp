// fuzz_seeds OUTDIR: writes the seed corpus every fuzz target starts from,
// small files of each kind the readers take (a selector byte, then the file;
// see fuzz.h), plus the headers out of range that once broke them.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <FreeImage.h>
#include <lcms2.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <zlib.h>

#include "bad_images.h"
#include "fuzz.h"

namespace {

// Set once by main before the first seed call; seed puts a slash and the file name after it.
std::string outDir;
// Counts only the calls that had bytes to write, so the total main prints can be smaller than the
// number of seed calls.
int written = 0;

// Empty bytes are how encode and freeImageFile report a format they could not produce. Such a seed
// is skipped and the run goes on with a smaller corpus.
void seed(const std::string& name, const std::string& extension, const std::string& bytes, bool secondRole = false) {
  if (bytes.empty()) return;
  // Binary mode matters: a text stream on Windows would expand every 0x0A byte and damage the
  // image data.
  std::ofstream out(outDir + "/" + name, std::ios::binary);
  out.put(static_cast<char>(photoline::fuzz::selectorFor(extension, secondRole)));
  out << bytes;
  ++written;
}

// The same file under both roles of the two-role targets.
void seedBoth(const std::string& name, const std::string& extension, const std::string& bytes) {
  seed(name, extension, bytes, false);
  // The suffix keeps the second role's file from overwriting the first.
  seed(name + "-2", extension, bytes, true);
}

// Takes the extension without its dot. A false return and an exception from imencode both end as
// an empty string, which seed skips, so one unsupported format does not stop the others.
std::string encode(const std::string& extension, const cv::Mat& image, const std::vector<int>& params = {}) {
  std::vector<uchar> bytes;
  try {
    if (!cv::imencode("." + extension, image, bytes, params)) return "";
  } catch (const cv::Exception&) {
    return "";  // no encoder for it in this OpenCV
  }
  return std::string(bytes.begin(), bytes.end());
}

// Black 16 x 16 image with an 8 x 8 full-scale square (both corners inclusive) and a disc on top,
// so the encoders get flat areas as well as edges.
cv::Mat picture(int type) {
  cv::Mat image(16, 16, type, cv::Scalar::all(0));
  // Full scale depends on the sample depth alone, whatever the channel count: CV_16UC4 gives
  // 65535, CV_32FC3 gives 1.0, CV_8UC1 gives 255.
  const double top = CV_MAT_DEPTH(type) == CV_16U ? 65535 : CV_MAT_DEPTH(type) == CV_32F ? 1.0 : 255;
  cv::rectangle(image, {4, 4}, {11, 11}, cv::Scalar::all(top), cv::FILLED);
  // Each channel gets its own value, so swapped channels would show, and in four-channel images
  // alpha takes three levels: 0 outside, full in the square, a third in the disc. A one-channel
  // image uses only the first value, half of full scale.
  cv::circle(image, {8, 8}, 3, cv::Scalar(top / 2, 0, top, top / 3), cv::FILLED);
  return image;
}

std::string srgbProfile() {
  cmsHPROFILE profile = cmsCreate_sRGBProfile();
  cmsUInt32Number size = 0;
  // Called twice: with a null buffer it only reports the size needed, then it fills a string of
  // exactly that size.
  cmsSaveProfileToMem(profile, nullptr, &size);
  std::string bytes(size, '\0');
  cmsSaveProfileToMem(profile, bytes.data(), &size);
  cmsCloseProfile(profile);
  return bytes;
}

// Most significant byte first, the order PNG uses for chunk lengths and checksums: 13 becomes 00
// 00 00 0D.
void put32be(std::string& s, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) s += static_cast<char>((v >> shift) & 0xff);
}

// A PNG with an iCCP chunk right after its header.
std::string pngWithProfile(const std::string& png, const std::string& profile) {
  std::vector<unsigned char> packed(compressBound(static_cast<uLong>(profile.size())));
  // Goes into compress as the buffer's capacity and comes back as the length really used; only
  // that many bytes are copied into the chunk.
  uLongf packedSize = static_cast<uLongf>(packed.size());
  compress(packed.data(), &packedSize, reinterpret_cast<const Bytef*>(profile.data()), static_cast<uLong>(profile.size()));
  // Chunk type, profile name, its terminating zero, compression method 0, then the zlib stream.
  // The explicit length 6 keeps both zeros, which a plain C string would drop.
  const std::string body = std::string("iCCP") + std::string("sRGB\0\0", 6) +
                           std::string(reinterpret_cast<const char*>(packed.data()), packedSize);
  std::string chunk;
  // The length field counts the data without the 4-byte type, while the checksum below covers type
  // and data together.
  put32be(chunk, static_cast<std::uint32_t>(body.size() - 4));
  chunk += body;
  put32be(chunk, static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()),
                                                  static_cast<uInt>(body.size()))));
  // Signature, then the IHDR chunk's length, type, 13 data bytes and checksum: 33 bytes. The
  // profile has to come before the palette and image data, so this spot suits any PNG.
  const std::size_t afterHeader = 8 + 4 + 4 + 13 + 4;
  return png.substr(0, afterHeader) + chunk + png.substr(afterHeader);
}

// A JPEG with the profile in one APP2 "ICC_PROFILE" segment after SOI.
std::string jpegWithProfile(const std::string& jpeg, const std::string& profile) {
  // The 14 bytes are the 11-letter name, its zero, then chunk number 1 of 1.
  const std::string payload = std::string("ICC_PROFILE\0\x01\x01", 14) + profile;
  std::string segment = "\xff\xe2";
  // Counts its own two bytes but not the marker. A 3000-byte profile makes a payload of 3014 and a
  // length of 3016, stored as 0B C8. Two bytes hold at most 65535, so the payload may not exceed
  // 65533.
  const std::size_t length = payload.size() + 2;
  segment += static_cast<char>(length >> 8);
  segment += static_cast<char>(length & 0xff);
  return jpeg.substr(0, 2) + segment + payload + jpeg.substr(2);
}

void put16le(std::string& s, std::uint16_t v) {
  s += static_cast<char>(v & 0xff);
  s += static_cast<char>(v >> 8);
}
void put32le(std::string& s, std::uint32_t v) {
  put16le(s, static_cast<std::uint16_t>(v & 0xffff));
  put16le(s, static_cast<std::uint16_t>(v >> 16));
}

// A little-endian TIFF with a DNG version tag: a 64 x 48 full-resolution image.
std::string minimalDng() {
  // Written field by field as 12 bytes, so neither struct padding nor the host's byte order
  // reaches the file.
  struct Entry {
    std::uint16_t tag, type;
    std::uint32_t count, value;
  };
  // Tags must stay in ascending order, as TIFF requires. Every value fits in the entry's own four
  // bytes, so nothing points elsewhere; written low byte first, 0x00000401 becomes 01 04 00 00.
  const Entry entries[] = {
      {254, 4, 1, 0},           // NewSubfileType: full resolution
      {256, 4, 1, 64},          // ImageWidth
      {257, 4, 1, 48},          // ImageLength
      {258, 3, 1, 8},           // BitsPerSample
      {262, 3, 1, 32803},       // PhotometricInterpretation: CFA
      {50706, 1, 4, 0x00000401},  // DNGVersion 1.4.0.0
  };
  std::string tiff = "II";
  put16le(tiff, 42);
  // Offset of the first directory, right behind this 8-byte header.
  put32le(tiff, 8);
  put16le(tiff, static_cast<std::uint16_t>(std::size(entries)));
  for (const Entry& e : entries) {
    put16le(tiff, e.tag);
    put16le(tiff, e.type);
    put32le(tiff, e.count);
    put32le(tiff, e.value);
  }
  // No further directory. The file ends here at 8 + 2 + 6 * 12 + 4 = 86 bytes, with tags but no
  // pixel data.
  put32le(tiff, 0);
  return tiff;
}

// What FreeImage writes for the formats OpenCV does not.
std::string freeImageFile(FREE_IMAGE_FORMAT format, int bpp, int flags = 0) {
  FIBITMAP* bitmap = FreeImage_Allocate(16, 16, bpp);
  if (bitmap == nullptr) return "";
  for (unsigned y = 0; y < 16; ++y) {
    BYTE* line = FreeImage_GetScanLine(bitmap, static_cast<int>(y));
    // Fills bytes, not pixels: a row has 2 bytes at 1 bit per pixel, 48 at 24 and 64 at 32. The
    // mask wraps the gradient, so x = 47, y = 15 gives 872 and stores 104.
    for (unsigned x = 0; x < 16u * static_cast<unsigned>(bpp) / 8; ++x) line[x] = static_cast<BYTE>((x * 16 + y * 8) & 0xff);
  }
  if (bpp == 8) {
    RGBQUAD* palette = FreeImage_GetPalette(bitmap);
    for (int i = 0; i < 256; ++i) palette[i] = {static_cast<BYTE>(i), static_cast<BYTE>(255 - i), static_cast<BYTE>(i / 2), 0};
  }
  std::string bytes;
  FIMEMORY* memory = FreeImage_OpenMemory();
  if (FreeImage_SaveToMemory(format, bitmap, memory, flags)) {
    BYTE* data = nullptr;
    DWORD size = 0;
    // The data pointer belongs to the memory stream, so the bytes are copied out before the stream
    // is closed.
    FreeImage_AcquireMemory(memory, &data, &size);
    bytes.assign(reinterpret_cast<const char*>(data), size);
  }
  FreeImage_CloseMemory(memory);
  FreeImage_Unload(bitmap);
  return bytes;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fuzz_seeds OUTDIR\n");
    return 2;
  }
  outDir = argv[1];
  std::filesystem::create_directories(outDir);
  const std::string profile = srgbProfile();

  const std::string png = encode("png", picture(CV_8UC3));
  seedBoth("png-bgr", "png", png);
  seedBoth("png-grey", "png", encode("png", picture(CV_8UC1)));
  seedBoth("png-bgra", "png", encode("png", picture(CV_8UC4)));
  seedBoth("png-bgra16", "png", encode("png", picture(CV_16UC4)));
  seedBoth("png-grey16", "png", encode("png", picture(CV_16UC1)));
  seedBoth("png-icc", "png", pngWithProfile(png, profile));
  const std::string jpeg = encode("jpg", picture(CV_8UC3), {cv::IMWRITE_JPEG_QUALITY, 85});
  seedBoth("jpg-baseline", "jpg", jpeg);
  seedBoth("jpg-progressive", "jpg", encode("jpg", picture(CV_8UC3), {cv::IMWRITE_JPEG_PROGRESSIVE, 1}));
  seedBoth("jpg-grey", "jpg", encode("jpg", picture(CV_8UC1)));
  seedBoth("jpg-icc", "jpg", jpegWithProfile(jpeg, profile));
  seedBoth("bmp", "bmp", encode("bmp", picture(CV_8UC3)));
  seedBoth("bmp-bgra", "bmp", encode("bmp", picture(CV_8UC4)));
  seedBoth("tif", "tif", encode("tif", picture(CV_8UC3)));
  seedBoth("tif-16", "tif", encode("tif", picture(CV_16UC4)));
  seedBoth("webp", "webp", encode("webp", picture(CV_8UC3)));
  seedBoth("pfm", "pfm", encode("pfm", picture(CV_32FC3)));
  seedBoth("ppm", "ppm", encode("ppm", picture(CV_8UC3)));
  seedBoth("pgm", "pgm", encode("pgm", picture(CV_8UC1)));
  seedBoth("hdr", "hdr", encode("hdr", picture(CV_32FC3)));
  seedBoth("sr", "sr", encode("sr", picture(CV_8UC3)));
  seedBoth("exr", "exr", encode("exr", picture(CV_32FC3)));
  seedBoth("jp2", "jp2", encode("jp2", picture(CV_8UC3)));
  seedBoth("dng", "dng", minimalDng());
  // Same bytes as the seed above, filed under the other extension's selector.
  seedBoth("dng-as-tif", "tif", minimalDng());

  // The freeImageFile calls all stay between this and FreeImage_DeInitialise.
  FreeImage_Initialise(FALSE);
  seedBoth("gif", "gif", freeImageFile(FIF_GIF, 8));
  seedBoth("tga", "tga", freeImageFile(FIF_TARGA, 24));
  seedBoth("tga-rle", "tga", freeImageFile(FIF_TARGA, 32, TARGA_SAVE_RLE));
  seedBoth("ico", "ico", freeImageFile(FIF_ICO, 32));
  seedBoth("psd", "psd", freeImageFile(FIF_PSD, 24));
  seedBoth("xpm", "xpm", freeImageFile(FIF_XPM, 24));
  seedBoth("pbm", "pbm", freeImageFile(FIF_PBMRAW, 1));
  seedBoth("wbmp", "wbmp", freeImageFile(FIF_WBMP, 1));
  seedBoth("j2k", "j2k", freeImageFile(FIF_J2K, 24));
  FreeImage_DeInitialise();

  // Headers out of range that made OpenCV throw through the programs.
  seedBoth("bad-huge-bmp", "bmp", photoline::testkit::hugeHeaderBmp());
  seedBoth("bad-zero-width-pfm", "pfm", photoline::testkit::zeroWidthPfm());
  // Second role only: through FreeImage (the first role of the intake target)
  // this file still takes 7 GB, which the image reader's own work must stop.
  seed("bad-huge-png-2", "png", photoline::testkit::truncatedHugePng(), true);

  // JSON: a rule profile (first role of the JSON target) and check lines (second role).
  seed("json-profile", "png",
       R"({"name": "mine", "description": "d", "options": {"backgroundRate": {"color": [255, 255, 255], "tolerance": 0},)"
       R"( "prepare": {"size": 2000, "fill": 0.9, "quality": 92}}, "rules": [{"rule": "sharp", "measure": "focus.grade",)"
       R"( "compare": ">=", "limit": 2, "reason": "r", "skipWhenAbsent": false}, {"rule": "icc", "measure": "colourProfile",)"
       R"( "compare": "contains", "limit": ["sRGB", "none"], "reason": "r"}]})");
  // The extension only chooses the selector byte here; the content is JSON lines. They cover a
  // full record, a blank line, and an error record whose path escapes a lone surrogate.
  seed("json-lines", "png",
       "{\"path\": \"a.png\", \"grade\": {\"found\": 1, \"grade\": 99, \"left\": 3, \"top\": 4, \"right\": 5, "
       "\"bottom\": 6}, \"bagMargins\": {\"left\": 1, \"top\": 2, \"right\": 3, \"bottom\": 4}, \"info\": {\"width\": 40, "
       "\"height\": 30, \"profile\": {\"status\": 0, \"name\": \"sRGB\"}}, \"verdict\": {\"profile\": \"p\", \"pass\": "
       "false, \"failed\": [{\"rule\": \"r\", \"value\": 1, \"limit\": 2, \"reason\": \"x\"}]}, \"cutout\": {\"results\": "
       "[\"o/result1_a.png\"]}}\n\n{\"path\": \"b\\udcff.png\", \"error\": \"cannot read\"}\n",
       true);

  std::printf("%d seeds in %s\n", written, outDir.c_str());
  return 0;
}
