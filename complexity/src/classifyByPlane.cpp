#include <algorithm>
#include <cmath>
#include <cstdio>

#include <opencv2/imgproc.hpp>

#include "common/display.h"
#include "complexity.h"

namespace photoline::complexity {

namespace {

// Values of the area picture.
constexpr uchar kAroundObject = 255;
constexpr uchar kInsideObject = 100;
// The tolerance is the mean plane distance of the background, at most 50...
constexpr float kMaxTolerance = 50;
// ...and at least 5 on a white background (all three reference values above 250).
constexpr float kWhiteMinTolerance = 5;
constexpr int kWhiteLevel = 250;
// Distance of the reference pixels from the rectangle's corners.
constexpr int kReferenceInset = 5;
// Pixels on the reference side are background up to the tolerance plus this;
// pixels on either side up to kAnySideDistance.
constexpr float kToleranceMargin = 5;
constexpr float kAnySideDistance = 10;
// The side-test reference point: column 255 on the pixel's row, with the
// value of a white background.
constexpr int kReferenceColumn = 255;
constexpr int kReferenceValue = 255;

int recordAt(const cv::Mat& records, int row, int column) {
  // Reference pixels of a rectangle at the picture's edge are kept inside it.
  row = std::clamp(row, 0, records.rows - 1);
  column = std::clamp(column, 0, records.cols - 1);
  return records.at<int>(row, column);
}

}  // namespace

float classifyByPlane(cv::Mat& records, const Plane& plane, const cv::Rect& rect, const Contour& objectPolygon) {
  CV_Assert(records.type() == CV_32SC1);
  cv::Mat area = cv::Mat::zeros(records.size(), CV_8UC1);
  cv::rectangle(area, rect.tl(), cv::Point(rect.x + rect.width, rect.y + rect.height), cv::Scalar(kAroundObject),
                cv::FILLED, cv::LINE_8);
  if (!objectPolygon.empty())
    cv::drawContours(area, ContourList{objectPolygon}, 0, cv::Scalar(kInsideObject), cv::FILLED, cv::LINE_8);
  showWindow("imageTmp", area);

  // Mean distance of the background around the object; absolute values summed in double.
  double sum = 0;
  long count = 0;
  for (int r = 0; r < area.rows; ++r) {
    const uchar* a = area.ptr<uchar>(r);
    const int* v = records.ptr<int>(r);
    for (int c = 0; c < area.cols; ++c) {
      if (a[c] != kAroundObject) continue;
      sum += std::fabs(signedDistance(plane, c, r, v[c]));
      ++count;
    }
  }
  // With no background pixel around the object there is no spread to measure:
  // the tolerance starts at 0 (the narrowest).
  float tolerance = count > 0 ? static_cast<float>(sum / static_cast<double>(count)) : 0.0f;
  if (tolerance > kMaxTolerance) tolerance = kMaxTolerance;

  const int ref1 = recordAt(records, rect.y + kReferenceInset, rect.x + kReferenceInset);
  const int ref2 = recordAt(records, rect.y + kReferenceInset, rect.x + rect.width - kReferenceInset);
  const int ref3 = recordAt(records, rect.y + rect.height - kReferenceInset, rect.x + rect.width - kReferenceInset);
  if (ref1 > kWhiteLevel && ref2 > kWhiteLevel && ref3 > kWhiteLevel && tolerance < kWhiteMinTolerance)
    tolerance = kWhiteMinTolerance;
  std::printf("\n Thress %f Data goc 1 %d  2: %d , 3:  %d", static_cast<double>(tolerance), ref1, ref2, ref3);

  const float sideLimit = tolerance + kToleranceMargin;
  const cv::Rect inside = rect & cv::Rect(0, 0, records.cols, records.rows);
  for (int r = inside.y; r < inside.y + inside.height; ++r) {
    const uchar* a = area.ptr<uchar>(r);
    int* v = records.ptr<int>(r);
    const float referenceSide = signedDistance(plane, kReferenceColumn, r, kReferenceValue);
    for (int c = inside.x; c < inside.x + inside.width; ++c) {
      if (a[c] == kAroundObject) {  // background around the object is never a hole
        v[c] = 0;
        continue;
      }
      const float g = signedDistance(plane, c, r, v[c]);
      const float distance = std::fabs(g);
      if (distance <= sideLimit && g * referenceSide >= 0) {
        v[c] = 255;
      } else if (distance <= kAnySideDistance) {
        v[c] = 255;
      } else {
        v[c] = 0;
      }
    }
  }
  return tolerance;
}

}  // namespace photoline::complexity
