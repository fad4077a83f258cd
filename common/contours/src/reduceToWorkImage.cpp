/*
 * Shrinks a photo so that its longer side fits maxSide, roughly keeping proportions; a photo
 * within the limit keeps its size, and an empty one gives an empty Mat.
 */
#include <opencv2/imgproc.hpp>

#include "contours/work_image.h"

namespace photoline::contours {

cv::Size workImageSize(int cols, int rows, int maxSide) {
  const int side = cols > rows ? cols : rows;  // a square takes the rows
  float s = 1.0f;
  // For 1001x500 and limit 1000, s is 1.001f and the quotients truncate to 999x499.
  if (side > maxSide) s = static_cast<float>(side / static_cast<double>(maxSide));
  // Both divisions in single precision, then truncated.
  const int width = static_cast<int>(static_cast<float>(cols) / s);
  const int height = static_cast<int>(static_cast<float>(rows) / s);
  return {width, height};
}

cv::Mat reduceToWorkImage(const cv::Mat& photo, int maxSide) {
  if (photo.empty()) return {};
  cv::Mat work;
  cv::resize(photo, work, workImageSize(photo.cols, photo.rows, maxSide), 0, 0, cv::INTER_LINEAR);
  return work;
}

}  // namespace photoline::contours
