#include <cmath>
#include <cstddef>

#include "background_grading.h"

namespace photoline::background_grading {
namespace {

// A pixel differs from the background when its luminance is more than this away.
constexpr float kLuminanceTolerance = 5.0f;
// On a background up to this luminance the segmentation marks the product 0,
// from kLightBackground on it marks it 255.
constexpr int kDarkBackground = 122;
constexpr int kLightBackground = 123;

int luminance(double first, double second, double third) {
  return static_cast<int>(0.21 * first + 0.72 * second + 0.07 * third);
}

}  // namespace

Margins measureMargins(const unsigned char* rgb, int w, int h, const unsigned char* seg, int segChannels, int red,
                       int green, int blue) {
  const int background = luminance(red, green, blue);
  auto differs = [&](int x, int y) {
    const unsigned char* px = rgb + (static_cast<std::size_t>(y) * w + x) * 3;
    return std::fabs(static_cast<float>(luminance(px[0], px[1], px[2]) - background)) > kLuminanceTolerance;
  };
  auto object = [&](int x, int y) {
    const unsigned char v = seg[(static_cast<std::size_t>(y) * w + x) * segChannels];
    return (v == 0 && background <= kDarkBackground) || (v == 255 && background >= kLightBackground);
  };

  Margins m;
  for (int y = 0; y < h && m.top < 0; ++y)
    for (int x = 0; x < w; ++x)
      if (differs(x, y)) {
        m.top = y;
        break;
      }
  for (int x = 0; x < w && m.left < 0; ++x)
    for (int y = 0; y < h; ++y)
      if (differs(x, y)) {
        m.left = x;
        break;
      }
  if (!seg) return m;
  // Row 0 and column 0 are not scanned; touching the far edge counts 1.
  for (int y = h - 1; y >= 1 && m.bottom < 0; --y)
    for (int x = 0; x < w; ++x)
      if (object(x, y)) {
        m.bottom = h - y;
        break;
      }
  for (int x = w - 1; x >= 1 && m.right < 0; --x)
    for (int y = 0; y < h; ++y)
      if (object(x, y)) {
        m.right = w - x;
        break;
      }
  return m;
}

}  // namespace photoline::background_grading
