#pragma once
// What the stages of the background rate share. One source serves both
// builds: READYSCAN_MACOS_BUILD is 1 for libReadyScan and 0 for ReadyScan.
#include <cstdint>
#include <vector>

#include <opencv2/core.hpp>

#if !defined(READYSCAN_MACOS_BUILD)
#error "READYSCAN_MACOS_BUILD must be defined (1: libReadyScan, 0: ReadyScan)"
#endif

#if READYSCAN_MACOS_BUILD
#include "libReadyScan/libReadyScan.h"
using ScanPath = char*;
#else
#include "ReadyScan/ReadyScan.h"
using ScanPath = wchar_t*;

// The same state and routines as the macOS build, kept inside the library.
extern int R;
extern int G;
extern int B;
extern int colorDiff;
extern bool definedBkg;
extern bool isTrans;
float unique_color_rate(cv::Mat image, char* path, bool definedBkg, int colorDiff);
int computeColorRange(int* topCounts, int* topColors, int* counts, int* colors, unsigned long colorCount,
                      unsigned char colorDiff, int& best);
#endif

namespace photoline::background_rate {

// Largest tolerance setParams accepts.
constexpr int kMaxColorDiff = 5;
// Places of the top list of frame colours.
constexpr int kTopPlaces = 10;

// Colour key of a pixel: byte 0 in bits 16..23, byte 1 in bits 8..15, byte 2 in bits 0..7.
inline int colorKey(const uchar* pixel) { return (pixel[0] << 16) | (pixel[1] << 8) | pixel[2]; }

// Calls visit(pixels, count) for each run of consecutive frame pixels of a
// three-channel 8-bit image, row by row: the rows y <= h/5 or y >= h - h/5
// whole, the other rows' columns x <= w/5 and x >= w - w/5.
template <typename Visit>
void forEachFrameRun(const cv::Mat& bgr, Visit&& visit) {
  const int w = bgr.cols, h = bgr.rows;
  const int rowBand = h / 5, colBand = w / 5;
  for (int y = 0; y < h; ++y) {
    const uchar* row = bgr.ptr<uchar>(y);
    if (y <= rowBand || y >= h - rowBand) {
      visit(row, w);
    } else {
      visit(row, colBand + 1);
      visit(row + 3 * (w - colBand), colBand);
    }
  }
}

// The distinct colour keys of the frame in ascending order with their pixel
// counts, and the number of frame pixels.
struct FrameColors {
  std::vector<int> colors;
  std::vector<int> counts;
  std::int64_t framePixels = 0;
};
FrameColors countFrameColors(const cv::Mat& bgr);

}  // namespace photoline::background_rate
