#include "common/display.h"

#include <cstdlib>
#include <dlfcn.h>
#include <string>
#include <sys/stat.h>

namespace photoline {
namespace {

// OpenCV's display module (and through it Qt) is loaded on first use, so that
// a process that never opens a window on a display never maps it.
struct DisplayModule {
  void (*imshow)(const std::string&, const cv::_InputArray&) = nullptr;
  int (*waitKey)(int) = nullptr;
};

const DisplayModule& displayModule() {
  static const DisplayModule module = [] {
    DisplayModule m;
    // Kept loaded for the life of the process: its window threads may outlive any caller.
    void* library = dlopen(PHOTOLINE_HIGHGUI_SONAME, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return m;
    // cv::imshow(const cv::String&, cv::InputArray) and cv::waitKey(int).
    m.imshow = reinterpret_cast<decltype(m.imshow)>(
        dlsym(library, "_ZN2cv6imshowERKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEERKNS_11_InputArrayE"));
    m.waitKey = reinterpret_cast<decltype(m.waitKey)>(dlsym(library, "_ZN2cv7waitKeyEi"));
    if (m.imshow == nullptr || m.waitKey == nullptr) m = DisplayModule();
    return m;
  }();
  return module;
}

}  // namespace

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

bool loadDisplayModule() { return displayModule().imshow != nullptr; }

void showWindow(const std::string& title, const cv::Mat& image) {
  if (!displayAvailable() || !loadDisplayModule()) return;
  displayModule().imshow(title, image);
}

int waitKeyIfDisplay(int delayMs) {
  if (!displayAvailable() || !loadDisplayModule()) return -1;
  return displayModule().waitKey(delayMs);
}

}  // namespace photoline
