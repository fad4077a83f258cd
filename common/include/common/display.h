#pragma once
#include <string>

#include <opencv2/core.hpp>

namespace photoline {

// True when an X11 or Wayland display can be reached. OpenCV's Qt backend
// aborts the whole process on the first window when there is none.
bool displayAvailable();

// Loads OpenCV's display module on first call (nothing links it, so a headless
// process never maps it and Qt); false when it or its calls cannot be found.
bool loadDisplayModule();

// imshow, only when a display is present.
void showWindow(const std::string& title, const cv::Mat& image);

// waitKey, only when a display is present; -1 otherwise.
int waitKeyIfDisplay(int delayMs);

}  // namespace photoline
