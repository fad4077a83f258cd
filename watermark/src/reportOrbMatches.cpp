/*
 * Matches ORB descriptors of a photo against those of a watermark and prints the largest and
 * smallest match distance. The keypoints come from ORB itself or from FAST corners, and from there
 * both variants share one path. The return value tells only whether both images had pixels; what
 * the matching found goes to standard output.
 */
#include <cstdio>
#include <iostream>
#include <vector>

#include <opencv2/features2d.hpp>

#include "watermark.h"

namespace photoline::watermark {

// ORB detector and descriptor settings.
constexpr int kOrbFeatures = 500;
constexpr float kOrbScale = 1.2f;
constexpr int kOrbLevels = 8;
constexpr int kOrbEdge = 31;
constexpr int kOrbWtaK = 2;
constexpr int kOrbPatch = 31;
constexpr int kFastThreshold = 20;
// Good matches lie within this multiple of the smallest distance.
constexpr double kGoodSpread = 3;
// FAST-ORB reports "no match" with fewer good matches than this.
constexpr std::size_t kFewestGood = 5;

namespace {

// Builds the ORB keypoint detector and the descriptor extractor alike, so both work with the same
// pyramid and patch size.
cv::Ptr<cv::ORB> makeOrb() {
  return cv::ORB::create(kOrbFeatures, kOrbScale, kOrbLevels, kOrbEdge, 0, kOrbWtaK, cv::ORB::HARRIS_SCORE, kOrbPatch,
                         kFastThreshold);
}

}  // namespace

int reportOrbMatches(const cv::Mat& photo, const cv::Mat& mark, bool fastCorners) {
  if (photo.data == nullptr || mark.data == nullptr) {
    std::cout << " --(!) Error reading images " << std::endl;
    return -1;
  }

  std::vector<cv::KeyPoint> photoPoints, markPoints;
  if (fastCorners) {
    const auto photoFast = cv::FastFeatureDetector::create(kFastThreshold, true, cv::FastFeatureDetector::TYPE_9_16);
    const auto markFast = cv::FastFeatureDetector::create(kFastThreshold, true, cv::FastFeatureDetector::TYPE_9_16);
    photoFast->detect(photo, photoPoints);
    markFast->detect(mark, markPoints);
  } else {
    const cv::Ptr<cv::ORB> detector = makeOrb();
    detector->detect(photo, photoPoints);
    detector->detect(mark, markPoints);
  }

  const cv::Ptr<cv::ORB> extractor = makeOrb();
  cv::Mat photoDescriptors, markDescriptors;
  // compute may drop keypoints it cannot describe, such as those too near the border, so the point
  // lists can shrink here.
  extractor->compute(photo, photoPoints, photoDescriptors);
  extractor->compute(mark, markPoints, markDescriptors);

  const cv::Ptr<cv::DescriptorMatcher> matcher = cv::DescriptorMatcher::create("BruteForce");
  std::vector<cv::DMatch> matches;
  matcher->match(photoDescriptors, markDescriptors, matches);

  // With no matches these start values are printed as they stand: 0 for the largest and 100 for
  // the smallest.
  double largest = 0;
  double smallest = 100;
  for (const cv::DMatch& m : matches) {
    const double d = m.distance;
    if (d < smallest) smallest = d;
    if (d > largest) largest = d;
  }
  std::printf("-- Max dist : %f \n", largest);
  std::printf("-- Min dist : %f \n", smallest);

  // The good matches are only reported on; they do not change the result.
  std::vector<cv::DMatch> good;
  for (const cv::DMatch& m : matches) {
    // The two variants differ at the limit: with a smallest distance of 20, a match at 60 is kept
    // for FAST corners but not for ORB. With a smallest of 0, FAST keeps the exact twins and ORB
    // keeps nothing.
    const bool keep = fastCorners ? m.distance <= kGoodSpread * smallest : m.distance < kGoodSpread * smallest;
    if (keep) good.push_back(m);
  }
  if (fastCorners && good.size() < kFewestGood) std::cout << "no match" << std::endl;
  return 0;
}

}  // namespace photoline::watermark
