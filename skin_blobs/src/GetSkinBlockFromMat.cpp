// Skin blobs of a BGR matrix: a pixel is skin when the RGB, CrCb and hue rules
// all hold; an opening removes thin regions before the blobs are measured.
#include <opencv2/imgproc.hpp>

#include "DermaPatch/DermaPatch.h"
#include "skin.h"

namespace {

constexpr int kOpeningSize = 11;  // cross-shaped structuring element, anchored at its centre

}  // namespace

extern "C" CBlobResult GetSkinBlockFromMat(cv::Mat image) {
  // Anything but 8-bit BGR is refused with OpenCV's own error. So is a matrix of
  // more than two dimensions: its rows and cols read -1, so the colour
  // conversions would cover only part of it and the mask would stay unwritten.
  CV_CheckTypeEQ(image.type(), CV_8UC3, "GetSkinBlockFromMat needs an 8-bit BGR image");
  CV_CheckLE(image.dims, 2, "GetSkinBlockFromMat needs a two-dimensional image");
  cv::Mat mask = dermapatch::skinMask(image);

  const cv::Mat cross = cv::getStructuringElement(cv::MORPH_CROSS, cv::Size(kOpeningSize, kOpeningSize),
                                                  cv::Point(kOpeningSize / 2, kOpeningSize / 2));
  cv::erode(mask, mask, cross);
  cv::dilate(mask, mask, cross);

  CBlobResult blobs(mask);
  return dermapatch::selectSkinBlobs(blobs);
}
