/*
 * Turns a grey image into a map of edge strength in which each edge covers a patch rather than a
 * thin line, so that neighbouring edges merge into regions.
 */
#include <opencv2/imgproc.hpp>

#include "focus.h"

namespace photoline::focus {

constexpr int kLaplacianKernel = 3;
// The wide dilation spreads each edge over its neighbourhood; the small erosion trims it back.
constexpr int kDilateSide = 21;
constexpr int kErodeSide = 7;
constexpr int kBlurSide = 3;

cv::Mat edgeResponse(const cv::Mat& grey) {
  cv::Mat laplacian;
  // Signed 16-bit output keeps the negative side of each edge, which 8 bits would clip to 0 before
  // the absolute value is taken.
  cv::Laplacian(grey, laplacian, CV_16S, kLaplacianKernel, 1, 0, cv::BORDER_DEFAULT);
  cv::Mat response;
  cv::convertScaleAbs(laplacian, response, 1, 0);
  const cv::Mat dilateKernel = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(kDilateSide, kDilateSide));
  // A lone bright pixel grows to 21 x 21 here and shrinks to 15 x 15 in the erosion.
  cv::dilate(response, response, dilateKernel, cv::Point(-1, -1), 1, cv::BORDER_CONSTANT,
             cv::morphologyDefaultBorderValue());
  const cv::Mat erodeKernel = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(kErodeSide, kErodeSide));
  cv::erode(response, response, erodeKernel, cv::Point(-1, -1), 1, cv::BORDER_CONSTANT,
            cv::morphologyDefaultBorderValue());
  cv::GaussianBlur(response, response, cv::Size(kBlurSide, kBlurSide), 0, 0, cv::BORDER_DEFAULT);
  return response;
}

}  // namespace photoline::focus
