/*
 * Spreads a seed mask through a mask of passable pixels, counting diagonal neighbours as
 * connected. floodFrom goes as far as the connection runs, growFrom only a given number of pixels;
 * borderBand makes a frame-shaped mask along the picture's edge.
 */
#include <opencv2/imgproc.hpp>
#include <vector>

#include "studio_cutout.h"

namespace photoline::studio_cutout {

cv::Mat floodFrom(const cv::Mat& seed, const cv::Mat& pass) {
  cv::Mat labels;
  const int n = cv::connectedComponents(pass, labels, 8, CV_32S);
  std::vector<uchar> reached(static_cast<std::size_t>(n), 0);
  for (int y = 0; y < seed.rows; ++y) {
    const uchar* s = seed.ptr<uchar>(y);
    const int* l = labels.ptr<int>(y);
    for (int x = 0; x < seed.cols; ++x)
      if (s[x] && l[x] > 0) reached[static_cast<std::size_t>(l[x])] = 255;
  }
  cv::Mat out(pass.size(), CV_8U);
  for (int y = 0; y < pass.rows; ++y) {
    const int* l = labels.ptr<int>(y);
    uchar* o = out.ptr<uchar>(y);
    // Label 0 is what pass excludes; it is never marked as reached, so those pixels come out 0,
    // even under a seed.
    for (int x = 0; x < pass.cols; ++x) o[x] = reached[static_cast<std::size_t>(l[x])];
  }
  return out;
}

cv::Mat borderBand(cv::Size size, int width) {
  cv::Mat band(size, CV_8U, cv::Scalar(255));
  // Clamped so that a clear middle remains: 100 x 60 with width 40 gives w = 29 and a 42 x 2
  // opening. Below 1, the whole picture stays band.
  const int w = std::min(width, std::min(size.width, size.height) / 2 - 1);
  if (w >= 1) band(cv::Rect(w, w, size.width - 2 * w, size.height - 2 * w)).setTo(0);
  return band;
}

}  // namespace photoline::studio_cutout

namespace photoline::studio_cutout {

// Returns only the added pixels, without the seed, which need not lie in pass itself.
cv::Mat growFrom(const cv::Mat& seed, const cv::Mat& pass, int steps) {
  cv::Mat grown(pass.size(), CV_8U, cv::Scalar(0));
  std::vector<cv::Point> front, next;
  for (int y = 0; y < pass.rows; ++y)
    for (int x = 0; x < pass.cols; ++x) {
      if (!pass.at<uchar>(y, x) || seed.at<uchar>(y, x)) continue;
      bool touches = false;
      for (int dy = -1; dy <= 1 && !touches; ++dy)
        for (int dx = -1; dx <= 1 && !touches; ++dx) {
          const int yy = y + dy, xx = x + dx;
          touches = yy >= 0 && yy < pass.rows && xx >= 0 && xx < pass.cols && seed.at<uchar>(yy, xx);
        }
      if (touches) {
        grown.at<uchar>(y, x) = 255;
        front.emplace_back(x, y);
      }
    }
  // The scan above was the first step, so steps = 4 adds three more rings here.
  for (int step = 1; step < steps && !front.empty(); ++step) {
    next.clear();
    for (const cv::Point& p : front)
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          const int yy = p.y + dy, xx = p.x + dx;
          if (yy < 0 || yy >= pass.rows || xx < 0 || xx >= pass.cols) continue;
          if (!pass.at<uchar>(yy, xx) || seed.at<uchar>(yy, xx) || grown.at<uchar>(yy, xx)) continue;
          // Marked as soon as it is queued, so no pixel enters the front twice.
          grown.at<uchar>(yy, xx) = 255;
          next.emplace_back(xx, yy);
        }
    front.swap(next);
  }
  return grown;
}

}  // namespace photoline::studio_cutout
