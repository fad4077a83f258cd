#include <algorithm>

#include <opencv2/imgproc.hpp>

#include "focus.h"

namespace photoline::focus {

// Focus is judged with the longer side at most this long.
constexpr float kWorkingSide = 1000.0f;
// Byte of each pixel that holds green (B, G, R order).
constexpr int kGreenByte = 1;

cv::Size workingSize(cv::Size input) {
  // Scale and sizes in single precision, the sizes truncated.
  float t = std::max(static_cast<float>(input.width) / kWorkingSide, static_cast<float>(input.height) / kWorkingSide);
  if (t < 1) t = 1;
  return {static_cast<int>(static_cast<float>(input.width) / t), static_cast<int>(static_cast<float>(input.height) / t)};
}

cv::Mat workingGreen(const cv::Mat& image) {
  cv::Mat working;
  cv::resize(image, working, workingSize(image.size()), 0, 0, cv::INTER_LINEAR);
  // A one-channel image has no byte 1 of its own: its single channel stands for green.
  if (working.channels() == 1) return working;
  cv::Mat green;
  cv::extractChannel(working, green, kGreenByte);
  return green;
}

}  // namespace photoline::focus
