#include <algorithm>

#include <opencv2/imgproc.hpp>

#include "common/display.h"
#include "complexity.h"

namespace photoline::complexity {

namespace {

// The mask is opened with a 5 x 5 ellipse.
constexpr int kOpeningSize = 5;

}  // namespace

cv::Mat buildPlaneMask(const cv::Mat& workImage, const Contour& objectPolygon, const cv::Rect& rect,
                       const cv::Mat& polygonMask) {
  CV_Assert(polygonMask.type() == CV_8UC1 && polygonMask.size() == workImage.size());
  std::vector<cv::Mat> planes;
  cv::split(workImage, planes);
  cv::Mat mask(workImage.size(), CV_8UC1, cv::Scalar(255));

  // Samples come from the rectangle's strict interior (kept inside the picture).
  const int r0 = std::max(rect.y + 1, 0);
  const int r1 = std::min(rect.y + rect.height, workImage.rows);
  const int c0 = std::max(rect.x + 1, 0);
  const int c1 = std::min(rect.x + rect.width, workImage.cols);

  // The colour planes in the order B, G, R.
  const std::size_t channels = std::min<std::size_t>(planes.size(), 3);
  for (std::size_t k = 0; k < channels; ++k) {
    cv::Mat records;
    planes[k].convertTo(records, CV_32S);

    std::vector<cv::Point3i> samples;
    for (int r = r0; r < r1; ++r) {
      const uchar* inPolygon = polygonMask.ptr<uchar>(r);
      const int* v = records.ptr<int>(r);
      for (int c = c0; c < c1; ++c)
        if (inPolygon[c] == 255) samples.emplace_back(c, r, v[c]);
    }
    const Plane plane = fitPlane(samples);
    classifyByPlane(records, plane, rect, objectPolygon);
    // Outside the rectangle the records still hold the channel values, so the
    // mask is also cleared there where a channel is 0.
    mask.setTo(0, records == 0);
  }

  const cv::Mat kernel = cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(kOpeningSize, kOpeningSize),
                                                   cv::Point(kOpeningSize / 2, kOpeningSize / 2));
  cv::erode(mask, mask, kernel, cv::Point(-1, -1), 1, cv::BORDER_CONSTANT, cv::morphologyDefaultBorderValue());
  cv::dilate(mask, mask, kernel, cv::Point(-1, -1), 1, cv::BORDER_CONSTANT, cv::morphologyDefaultBorderValue());
  showWindow("3D", mask);
  return mask;
}

}  // namespace photoline::complexity
