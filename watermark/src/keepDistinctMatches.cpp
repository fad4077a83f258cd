#include <cmath>
#include <vector>

#include "watermark.h"

namespace photoline::watermark {

// A match is good when it is clearly nearer than the runner-up.
constexpr float kRatio = 0.75f;
// Two good matches whose watermark keypoints lie closer than this (city-block) are one.
// The distance is summed in single precision and compared with the double 0.01
// (0.01f itself lies just under it, so it counts as the same position).
constexpr double kSamePosition = 0.01;

int keepDistinctMatches(const std::vector<std::vector<cv::DMatch>>& lists, const std::vector<cv::KeyPoint>& markPoints) {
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
