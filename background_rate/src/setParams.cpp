// The caller's colour parameters for the next measurements.
#include "background_rate.h"

#if READYSCAN_MACOS_BUILD
namespace {
bool isByte(int v) { return v >= 0 && v <= 255; }
}  // namespace
#endif

bool setParams(bool definedColor, int red, int green, int blue, int tolerance) {
  if (tolerance < 0 || tolerance > photoline::background_rate::kMaxColorDiff) return false;
  definedBkg = definedColor;
  colorDiff = tolerance;
#if READYSCAN_MACOS_BUILD
  // The macOS build accepts a colour only when every byte is in range; the
  // Windows build stores it as given.
  if (!(isByte(red) && isByte(green) && isByte(blue))) red = green = blue = 0;
#endif
  R = red;
  G = green;
  B = blue;
  return true;
}
