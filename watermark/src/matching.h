#pragma once
// The matching methods behind overlaySpotter.
#include <opencv2/core.hpp>

namespace photoline::watermark {

// Distinct good AKAZE matches of the photo's features against the mark's.
int countAkazeMatches(const cv::Mat& photo, const cv::Mat& mark);

// ORB descriptors on ORB keypoints (fastCorners false) or on FAST corners
// (true), brute-force matched; prints the spread of the distances.
int reportOrbMatches(const cv::Mat& photo, const cv::Mat& mark, bool fastCorners);

}  // namespace photoline::watermark
