/*
 * Counts how many distinct places of a watermark turn up in a photo, by AKAZE features,
 * nearest-neighbour lists and a ratio test.
 */
#include <vector>

#include <opencv2/features2d.hpp>

#include "watermark.h"

namespace photoline::watermark {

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
  // Two neighbours per photo descriptor, because keepDistinctMatches compares the nearest with the
  // runner-up; its trainIdx indexes markPoints.
  matcher.knnMatch(photoDescriptors, markDescriptors, lists, 2);

  return keepDistinctMatches(lists, markPoints);
}

}  // namespace photoline::watermark
