#include <cstdlib>
#include <limits>

#include <opencv2/imgproc.hpp>

#include "bag_alignment.h"

namespace photoline::bag_alignment {
namespace {

// Colour the frame floods paint the pixels they reach with.
constexpr int kMarkerBlue = 124;
constexpr int kMarkerGreen = 211;
constexpr int kMarkerRed = 135;
// A pixel is near the background colour when every channel differs by less than this.
constexpr int kNearDistance = 60;
// Below this share of near pixels the flood is redone with a looser step.
constexpr double kRefloodRatio = 0.4;
// Floods: neighbour-to-neighbour step and connectivity, first and second try.
constexpr int kFirstStep = 1;
constexpr int kFirstConnectivity = 8;
constexpr int kSecondStep = 4;
constexpr int kSecondConnectivity = 4;

// Neither channel equals the marker's: the pixel was not reached by a flood.
bool unmarked(const cv::Vec3b& p) {
  return p[0] != kMarkerBlue && p[1] != kMarkerGreen && p[2] != kMarkerRed;
}

// Flood from every frame pixel not yet marked, row by row from the top.
void floodFromFrame(cv::Mat& image, int step, int connectivity) {
  const cv::Scalar marker(kMarkerBlue, kMarkerGreen, kMarkerRed);
  const cv::Scalar diff(step, step, step);
  const int rows = image.rows;
  const int cols = image.cols;
  for (int r = 0; r < rows; ++r) {
    const bool fullRow = r == 0 || r == rows - 1;
    for (int c = 0; c < cols; ++c) {
      if (!fullRow && c != 0 && c != cols - 1) continue;
      if (!unmarked(image.at<cv::Vec3b>(r, c))) continue;
      // Floating range: each neighbour is compared with the pixel it is reached from.
      cv::floodFill(image, cv::Point(c, r), marker, nullptr, diff, diff, connectivity);
    }
  }
}

}  // namespace

float flattenBackground(cv::Mat& image, const BgrColor& colour) {
  CV_Assert(image.type() == CV_8UC3);
  const cv::Scalar paint(colour.blue, colour.green, colour.red);
  const int rows = image.rows;
  const int cols = image.cols;
  image.row(0).setTo(paint);
  image.row(rows - 1).setTo(paint);
  image.col(0).setTo(paint);
  image.col(cols - 1).setTo(paint);
  const cv::Mat painted = image.clone();

  floodFromFrame(image, kFirstStep, kFirstConnectivity);

  long long unmarkedCount = 0;
  long long nearCount = 0;
  for (int r = 0; r < rows; ++r) {
    const cv::Vec3b* px = image.ptr<cv::Vec3b>(r);
    for (int c = 0; c < cols; ++c) {
      if (!unmarked(px[c])) continue;
      ++unmarkedCount;
      if (std::abs(px[c][0] - colour.blue) < kNearDistance && std::abs(px[c][1] - colour.green) < kNearDistance &&
          std::abs(px[c][2] - colour.red) < kNearDistance)
        ++nearCount;
    }
  }
  // 0 / 0 when the flood reached every pixel: NaN, which fails every comparison below.
  const float nearColorRatio = unmarkedCount == 0
                                   ? std::numeric_limits<float>::quiet_NaN()
                                   : static_cast<float>(nearCount) / static_cast<float>(unmarkedCount);

  if (static_cast<double>(nearColorRatio) < kRefloodRatio) {
    painted.copyTo(image);
    floodFromFrame(image, kSecondStep, kSecondConnectivity);
  }

  for (int r = 0; r < rows; ++r) {
    cv::Vec3b* px = image.ptr<cv::Vec3b>(r);
    for (int c = 0; c < cols; ++c)
      if (px[c] == cv::Vec3b(kMarkerBlue, kMarkerGreen, kMarkerRed))
        px[c] = cv::Vec3b(static_cast<uchar>(colour.blue), static_cast<uchar>(colour.green),
                          static_cast<uchar>(colour.red));
  }
  return nearColorRatio;
}

}  // namespace photoline::bag_alignment
