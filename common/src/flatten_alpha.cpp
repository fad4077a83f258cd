/*
 * Turns a four-channel 8-bit image into three channels by scaling each colour by the fourth
 * channel through a lookup table. The table is built on the first call and shared by later ones.
 */
#include "common/flatten_alpha.h"

#include <opencv2/core.hpp>

namespace photoline {
namespace {

// table[a][c] = integer part of c * (a / 255), in double precision; a = 0 maps to white.
struct FlattenTable {
  uchar value[256][256];
  FlattenTable() {
    for (int a = 0; a < 256; ++a) {
      const double scale = a / 255.0;
      // The cast truncates: a = 128 and c = 200 give 100.39, stored as 100. At a = 255 the scale
      // is exactly 1 and colours pass unchanged.
      for (int c = 0; c < 256; ++c) value[a][c] = a == 0 ? 255 : static_cast<uchar>(static_cast<int>(c * scale));
    }
  }
};

}  // namespace

cv::Mat flattenAlpha(const cv::Mat& fourChannel) {
  static const FlattenTable kTable;
  CV_Assert(fourChannel.type() == CV_8UC4);
  cv::Mat out(fourChannel.rows, fourChannel.cols, CV_8UC3);
  for (int y = 0; y < fourChannel.rows; ++y) {
    const uchar* src = fourChannel.ptr<uchar>(y);
    uchar* dst = out.ptr<uchar>(y);
    for (int x = 0; x < fourChannel.cols; ++x, src += 4, dst += 3) {
      const uchar* row = kTable.value[src[3]];
      dst[0] = row[src[0]];
      dst[1] = row[src[1]];
      dst[2] = row[src[2]];
    }
  }
  return out;
}

}  // namespace photoline
