#pragma once
// The matching methods behind overlaySpotter.
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/features2d.hpp>

namespace photoline::watermark {

// Distinct good AKAZE matches of the photo's features against the mark's.
int countAkazeMatches(const cv::Mat& photo, const cv::Mat& mark);

// The good matches among the nearest-neighbour lists (nearest first) that pass
// the ratio test, each watermark position counted once.
int keepDistinctMatches(const std::vector<std::vector<cv::DMatch>>& lists, const std::vector<cv::KeyPoint>& markPoints);

// ORB descriptors on ORB keypoints (fastCorners false) or on FAST corners
// (true), brute-force matched; prints the spread of the distances.
int reportOrbMatches(const cv::Mat& photo, const cv::Mat& mark, bool fastCorners);

}  // namespace photoline::watermark
