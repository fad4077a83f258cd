// sRGB colour to CIE lightness, chroma and hue.
#include <cmath>

#include "background_grading.h"

namespace photoline::background_grading {
namespace {

// D65 white point of the XYZ values (scaled to 100).
constexpr double kWhiteX = 95.047, kWhiteY = 100.0, kWhiteZ = 108.883;
// Below this the CIELAB curve is a straight line.
constexpr double kLabEpsilon = 0.008856;

// sRGB companding undone: a 0..255 channel value to linear light 0..1.
double linear(double c) {
  const double v = c / 255.0;
  return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

double labCurve(double t) { return t > kLabEpsilon ? std::pow(t, 1.0 / 3.0) : 7.787 * t + 16.0 / 116.0; }

}  // namespace

Lch toLch(double red, double green, double blue) {
  const double r = linear(red) * 100.0;
  const double g = linear(green) * 100.0;
  const double b = linear(blue) * 100.0;
  const double x = 0.412453 * r + 0.357580 * g + 0.180423 * b;
  const double y = 0.212671 * r + 0.715160 * g + 0.072169 * b;
  const double z = 0.019334 * r + 0.119193 * g + 0.950227 * b;
  const double fx = labCurve(x / kWhiteX);
  const double fy = labCurve(y / kWhiteY);
  const double fz = labCurve(z / kWhiteZ);
  const double aStar = 500.0 * (fx - fy);
  const double bStar = 200.0 * (fy - fz);
  Lch out;
  out.L = 116.0 * fy - 16.0;
  out.C = std::sqrt(aStar * aStar + bStar * bStar);
  out.h = std::atan2(bStar, aStar);
  return out;
}

}  // namespace photoline::background_grading
