#pragma once
// JPEG marker codes (the byte after 0xFF) for the readers that walk a JPEG's
// segments themselves.

namespace photoline::jpeg {

constexpr int kMarkerPrefix = 0xFF;
constexpr int kStartOfImage = 0xD8;
constexpr int kEndOfImage = 0xD9;
constexpr int kStartOfScan = 0xDA;
constexpr int kQuantTables = 0xDB;
constexpr int kRestartInterval = 0xDD;
constexpr int kComment = 0xFE;
constexpr int kApp0 = 0xE0;
constexpr int kApp2 = 0xE2;
constexpr int kFirstRestart = 0xD0;
constexpr int kLastRestart = 0xD7;
constexpr int kFirstFrameMarker = 0xC0;  // SOF0; the coding process is the marker less this
constexpr int kLastFrameMarker = 0xCF;
constexpr int kHuffmanTables = 0xC4;  // in the frame-marker range, but no frame
constexpr int kJpegExtension = 0xC8;
constexpr int kArithmeticConditioning = 0xCC;

// SOF0 to SOF15 but the three codes of that range that are no frame header.
constexpr bool isFrameHeader(int marker) {
  return marker >= kFirstFrameMarker && marker <= kLastFrameMarker && marker != kHuffmanTables &&
         marker != kJpegExtension && marker != kArithmeticConditioning;
}

// Markers with no length and no segment after them: TEM, SOI and RST0 to RST7.
constexpr bool standsAlone(int marker) {
  return marker == 0x01 || marker == kStartOfImage || (marker >= kFirstRestart && marker <= kLastRestart);
}

}  // namespace photoline::jpeg
