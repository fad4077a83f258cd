// The yardstick of the single-photo commands: a process that only decodes the
// photo with OpenCV, as every command does first, and exits.
#include <cstdio>
#include <cstring>

#include <opencv2/imgcodecs.hpp>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: photoline_imread PHOTO [--unchanged]\n");
    return 2;
  }
  const bool unchanged = argc > 2 && std::strcmp(argv[2], "--unchanged") == 0;
  const cv::Mat image = cv::imread(argv[1], unchanged ? cv::IMREAD_UNCHANGED : cv::IMREAD_COLOR);
  return image.empty() ? 1 : 0;
}
