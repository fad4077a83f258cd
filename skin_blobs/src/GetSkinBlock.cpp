// Skin blobs of a legacy image header by an 8-bit HSV threshold, optionally
// shown in a window.
#include <vector>

#include <opencv2/core/core_c.h>
#include <opencv2/imgproc.hpp>

#include "DermaPatch/DermaPatch.h"
#include "common/display.h"
#include "skin_blobs.h"

namespace {
constexpr double kMaxHue = 18;         // skin hue: at most this (8-bit hue 0..179)
constexpr double kMinSaturation = 50;  // skin saturation: above this
constexpr double kMinValue = 80;       // skin value: above this
}  // namespace

extern "C" CBlobResult GetSkinBlock(IplImage* image, bool show) {
  // A header over the caller's pixels, read only; a null header gives an
  // empty matrix, which the type check refuses.
  const cv::Mat bgr = image ? cv::cvarrToMat(image) : cv::Mat();
  CV_CheckTypeEQ(bgr.type(), CV_8UC3, "GetSkinBlock needs an 8-bit BGR image");

  cv::Mat hsv;
  cv::cvtColor(bgr, hsv, cv::COLOR_BGR2HSV);
  std::vector<cv::Mat> planes;
  cv::split(hsv, planes);
  cv::threshold(planes[0], planes[0], kMaxHue, 255, cv::THRESH_BINARY_INV);
  cv::threshold(planes[1], planes[1], kMinSaturation, 255, cv::THRESH_BINARY);
  cv::threshold(planes[2], planes[2], kMinValue, 255, cv::THRESH_BINARY);
  cv::Mat mask;
  cv::bitwise_and(planes[0], planes[1], mask);
  cv::bitwise_and(mask, planes[2], mask);

  CBlobResult blobs(mask);
  CBlobResult result = photoline::skin_blobs::selectSkinBlobs(blobs);  // leaves blobs area-filtered

  if (show) {
    // Every blob that passed the area filter, also those too narrow to return.
    cv::Mat drawn = cv::Mat::zeros(bgr.size(), CV_8UC1);
    for (int i = 0; i < blobs.GetNumBlobs(); ++i) {
      const std::vector<std::vector<cv::Point>> outline{blobs.GetBlob(i).GetExternalContour()};
      cv::drawContours(drawn, outline, 0, cv::Scalar(255), cv::FILLED, cv::LINE_8, cv::noArray(), 0);
    }
    photoline::showWindow("Skin Blobs", drawn);
    photoline::waitKeyIfDisplay(0);
  }
  return result;
}
