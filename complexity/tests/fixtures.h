#pragma once
// Product photographs drawn in code.
#include <opencv2/imgproc.hpp>

namespace photoline::complexity::fixtures {

// The white gap that the handle of handbag() encloses above the body.
inline cv::Rect handleGap() { return {160, 80, 80, 40}; }

// A brown handbag on a white studio background, 400 x 300: a body with a
// handle whose inside is an 80 x 40 white gap (or is filled in with the
// handle's colour when withGap is false).
inline cv::Mat handbag(bool withGap = true) {
  cv::Mat img(300, 400, CV_8UC3, cv::Scalar(255, 255, 255));
  const cv::Scalar brown(40, 70, 120);
  const cv::Scalar handle(30, 50, 90);
  cv::rectangle(img, cv::Rect(60, 120, 280, 140), brown, cv::FILLED);      // body
  cv::rectangle(img, cv::Rect(145, 65, 110, 15), handle, cv::FILLED);      // top bar
  cv::rectangle(img, cv::Rect(145, 65, 15, 55), handle, cv::FILLED);       // left post
  cv::rectangle(img, cv::Rect(240, 65, 15, 55), handle, cv::FILLED);       // right post
  if (!withGap) cv::rectangle(img, handleGap(), handle, cv::FILLED);
  return img;
}

// A dark rectangle on a plain light background, touching no border.
inline cv::Mat drawnRectangle(int rows = 300, int cols = 400) {
  cv::Mat img(rows, cols, CV_8UC3, cv::Scalar(240, 240, 240));
  cv::rectangle(img, cv::Rect(cols / 4, rows / 4, cols / 2, rows / 2), cv::Scalar(60, 40, 150), cv::FILLED);
  return img;
}

}  // namespace photoline::complexity::fixtures
