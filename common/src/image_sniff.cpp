// Our own reading of an image file's leading bytes. OpenCV tries its decoders
// in a fixed order and gives the file to the first whose signature matches;
// most look at the first bytes only, but the DICOM decoder looks for "DICM" at
// byte 128 and the WebP decoder asks libwebp whether the first 32 bytes form a
// valid header. So a file is readable when the first decoder in that order to
// take it belongs to a format the suite reads: every decoder tried before
// DICOM looks at a prefix that no other format shares, and a file that only
// looks like one of them (a WebP header libwebp refuses) falls through to the
// decoders behind, which is where such files used to be taken apart.
#include "common/image_sniff.h"

#include <cstring>

#include <webp/decode.h>

namespace photoline {
namespace {

struct Head {
  const unsigned char* bytes;
  std::size_t size;

  bool has(std::size_t at, const char* magic, std::size_t length) const {
    return size >= at + length && std::memcmp(bytes + at, magic, length) == 0;
  }
  bool space(std::size_t at) const {  // as isspace in the C locale
    if (size <= at) return false;
    const unsigned char c = bytes[at];
    return c == ' ' || (c >= '\t' && c <= '\r');
  }
  bool netpbm(char first, char last) const {
    return size >= 3 && bytes[0] == 'P' && bytes[1] >= first && bytes[1] <= last && space(2);
  }
};

// libwebp's own judgement of the header, on the 32 bytes OpenCV hands it.
bool webpHeader(const Head& h) {
  constexpr std::size_t kWebpHeaderBytes = 32;
  if (h.size < kWebpHeaderBytes) return false;
  WebPBitstreamFeatures features;
  return WebPGetFeatures(h.bytes, kWebpHeaderBytes, &features) == VP8_STATUS_OK;
}

ImageSniff readable(const char* kind) { return ImageSniff{true, kind}; }
ImageSniff refused(const char* kind) { return ImageSniff{false, kind}; }

}  // namespace

ImageSniff sniffImage(const unsigned char* bytes, std::size_t size) {
  const Head h{bytes, size < kImageSniffBytes ? size : kImageSniffBytes};
  // The decoders OpenCV tries before its DICOM decoder, in its order.
  if (h.has(0, "BM", 2)) return readable("BMP");
  if (h.has(0, "#?RGBE", 6) || h.has(0, "#?RADIANCE", 10)) return readable("Radiance HDR");
  if (h.has(0, "\xFF\xD8\xFF", 3)) return readable("JPEG");
  if (webpHeader(h)) return readable("WebP");
  if (h.has(0, "\x59\xA6\x6A\x95", 4)) return readable("Sun raster");
  if (h.netpbm('1', '6')) return readable("PNM");
  if (h.netpbm('7', '7')) return readable("PAM");
  if (h.size >= 3 && h.bytes[0] == 'P' && (h.bytes[1] == 'F' || h.bytes[1] == 'f') && h.space(2)) return refused("PFM");
  if (h.has(0, "II*\0", 4) || h.has(0, "MM\0*", 4) || h.has(0, "II+\0", 4) || h.has(0, "MM\0+", 4))
    return readable("TIFF");
  if (h.has(0, "\x89PNG\r\n\x1A\n", 8)) return readable("PNG");
  // From here on the DICOM decoder comes first.
  if (h.has(128, "DICM", 4)) return refused("DICOM");
  if (h.has(0, "\0\0\0\x0CjP  \r\n\x87\n", 12) || h.has(0, "\xFF\x4F\xFF\x51", 4)) return readable("JPEG 2000");
  if (h.has(0, "v/1\x01", 4)) return readable("OpenEXR");
  // Nothing the suite reads: named where the format is a known one.
  if (h.has(0, "GIF8", 4)) return refused("GIF");
  if (h.has(0, "8BPS", 4)) return refused("PSD");
  if (h.has(0, "RIFF", 4) && h.has(8, "WEBP", 4)) return refused("WebP");  // a header libwebp refuses
  if (h.has(0, "NITF", 4) || h.has(0, "NSIF", 4)) return refused("NITF");
  if (h.has(4, "ftyp", 4)) return refused("HEIF");
  return refused("");
}

ImageSniff sniffImage(const std::string& head) {
  return sniffImage(reinterpret_cast<const unsigned char*>(head.data()), head.size());
}

std::string refusedImageReason(const ImageSniff& sniff) {
  if (sniff.kind == "DICOM") return "DICOM files are not read";
  if (sniff.kind.empty()) return "not an image (unrecognised data)";
  if (sniff.kind == "WebP") return "not an image (damaged WebP)";
  return "not an image photoline reads (" + sniff.kind + ")";
}

}  // namespace photoline
