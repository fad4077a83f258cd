#include "common/display.h"

#include <cstdlib>
#include <string>
#include <sys/stat.h>

#include <opencv2/highgui.hpp>

namespace photoline {

bool displayAvailable() {
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if (wayland != nullptr && *wayland != '\0') return true;
  const char* x = std::getenv("DISPLAY");
  if (x == nullptr || *x == '\0') return false;
  // A local display ":N" is reachable only through its socket.
  const std::string name(x);
  if (name[0] == ':') {
    const std::string number = name.substr(1, name.find('.') - 1);
    struct stat st {};
    return stat(("/tmp/.X11-unix/X" + number).c_str(), &st) == 0;
  }
  return true;
}

void showWindow(const std::string& title, const cv::Mat& image) {
  if (displayAvailable()) cv::imshow(title, image);
}

int waitKeyIfDisplay(int delayMs) { return displayAvailable() ? cv::waitKey(delayMs) : -1; }

}  // namespace photoline
