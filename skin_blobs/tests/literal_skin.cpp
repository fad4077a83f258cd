// The skin mask as first written: a full-size YCrCb copy and a full-size float
// HSV copy stretched as a whole.
#include "literal_skin.h"

#include <opencv2/imgproc.hpp>

#include "skin.h"

namespace {

constexpr int kOpeningSize = 11;  // cross-shaped structuring element, anchored at its centre

// Hue rule on the hue channel after the min-max stretch to 0..255.
bool isSkinHue(float h) { return (h > 8 && h < 25) || h > 230; }

// The CrCb rule for every byte pair, worked out once: the same double-precision
// test, looked up instead of repeated for each pixel.
struct CrCbTable {
  bool skin[256][256];
  CrCbTable() {
    for (int cr = 0; cr < 256; ++cr)
      for (int cb = 0; cb < 256; ++cb) skin[cr][cb] = dermapatch::isSkinCrCb(cr, cb);
  }
};

cv::Mat skinMaskAsWritten(const cv::Mat& image) {
  cv::Mat crcb;
  cv::cvtColor(image, crcb, cv::COLOR_BGR2YCrCb);
  // Float HSV (H in degrees), then all three channels stretched together to
  // 0..255: the hue scale depends on the image's own extremes.
  cv::Mat hsv;
  image.convertTo(hsv, CV_32FC3);
  cv::cvtColor(hsv, hsv, cv::COLOR_BGR2HSV);
  cv::normalize(hsv, hsv, 0, 255, cv::NORM_MINMAX, CV_32FC3);

  static const CrCbTable crcbRule;
  // One channel holds what the white-on-black canvas would: 255 skin, 0 not.
  cv::Mat mask(image.size(), CV_8UC1);
  for (int y = 0; y < image.rows; ++y) {
    const cv::Vec3b* bgr = image.ptr<cv::Vec3b>(y);
    const cv::Vec3b* ycc = crcb.ptr<cv::Vec3b>(y);
    const cv::Vec3f* hue = hsv.ptr<cv::Vec3f>(y);
    uchar* out = mask.ptr<uchar>(y);
    for (int x = 0; x < image.cols; ++x) {
      const bool skin = dermapatch::isSkinRgb(bgr[x][2], bgr[x][1], bgr[x][0]) &&
                        crcbRule.skin[ycc[x][1]][ycc[x][2]] && isSkinHue(hue[x][0]);
      out[x] = skin ? 255 : 0;
    }
  }
  return mask;
}

}  // namespace


namespace dermapatch {
cv::Mat literalSkinMask(const cv::Mat& image) { return skinMaskAsWritten(image); }
}  // namespace dermapatch
