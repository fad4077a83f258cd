#include <cmath>
#include <vector>

#include <opencv2/features2d.hpp>

#include "matching.h"

namespace photoline::watermark {

// A match is good when it is clearly nearer than the runner-up.
constexpr float kRatio = 0.75f;
// Two good matches whose watermark keypoints lie closer than this (city-block) are one.
constexpr float kSamePosition = 0.01f;

int countAkazeMatches(const cv::Mat& photo, const cv::Mat& mark) {
  if (photo.data == nullptr || photo.total() == 0 || mark.data == nullptr || mark.total() == 0) return 0;

  const cv::Ptr<cv::AKAZE> akaze =
      cv::AKAZE::create(cv::AKAZE::DESCRIPTOR_MLDB, 0, 3, 0.001f, 4, 4, cv::KAZE::DIFF_PM_G2);
  std::vector<cv::KeyPoint> photoPoints, markPoints;
  cv::Mat photoDescriptors, markDescriptors;
  akaze->detectAndCompute(photo, cv::noArray(), photoPoints, photoDescriptors);
  akaze->detectAndCompute(mark, cv::noArray(), markPoints, markDescriptors);

  cv::BFMatcher matcher(cv::NORM_L2, false);
  std::vector<std::vector<cv::DMatch>> lists;
  matcher.knnMatch(photoDescriptors, markDescriptors, lists, 2);

  std::vector<cv::DMatch> good;
  std::vector<cv::Point2f> kept;
  for (const auto& list : lists) {
    // A single candidate (a watermark with one descriptor) cannot pass the
    // ratio test: with nothing to compare it with it proves nothing.
    if (list.size() < 2) continue;
    const cv::DMatch& nearest = list[0];
    if (!(nearest.distance < kRatio * list[1].distance)) continue;
    const cv::Point2f p = markPoints[static_cast<std::size_t>(nearest.trainIdx)].pt;
    bool seen = false;
    for (const cv::Point2f& q : kept) {
      if (std::abs(q.x - p.x) + std::abs(q.y - p.y) < kSamePosition) {
        seen = true;
        break;
      }
    }
    if (seen) continue;
    good.push_back(nearest);
    kept.push_back(p);
  }
  return static_cast<int>(good.size());
}

}  // namespace photoline::watermark
