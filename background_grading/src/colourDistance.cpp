// CIEDE2000 colour difference between two stored colours (kL = kC = kH = 1).
// The stored chroma and hue stand in for C' and h': the a* rescaling of the
// standard is left out.
#include <cmath>

#include "background_grading.h"

namespace photoline::background_grading {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kPow25To7 = 6103515625.0;  // 25^7

double radians(double degrees) { return degrees * kPi / 180.0; }

// Hue in degrees within 0..360.
double hueDegrees(double h) {
  double d = h * 180.0 / kPi;
  // atan2 returns -pi to pi, so negative angles move up one turn: -pi/2 becomes 270.
  if (d < 0) d += 360.0;
  return d;
}

}  // namespace

double colourDistance(const Lch& a, const Lch& b) {
  const double meanL = (a.L + b.L) / 2.0;
  const double meanC = (a.C + b.C) / 2.0;
  const double h1 = hueDegrees(a.h);
  const double h2 = hueDegrees(b.h);
  const double chromaProduct = a.C * b.C;

  // If either colour has zero chroma its hue carries no meaning: the hue difference stays 0 and
  // the mean is the plain sum, so a grey stored with hue 0 leaves the other colour's hue as the
  // mean.
  double deltaHue = 0.0;
  double meanHue = h1 + h2;
  if (chromaProduct != 0.0) {
    deltaHue = h2 - h1;
    // Hue is a circle, so both the difference and the mean take the shorter way round. For h1 =
    // 350 and h2 = 10 the difference -340 becomes 20, and the sum 360 gives the mean (360 - 360) /
    // 2 = 0, not 180.
    if (deltaHue > 180.0) {
      deltaHue -= 360.0;
    } else if (deltaHue < -180.0) {
      deltaHue += 360.0;
    }
    if (std::fabs(h1 - h2) <= 180.0) {
      meanHue = (h1 + h2) / 2.0;
    } else if (h1 + h2 < 360.0) {
      meanHue = (h1 + h2 + 360.0) / 2.0;
    } else {
      meanHue = (h1 + h2 - 360.0) / 2.0;
    }
  }

  const double deltaL = b.L - a.L;
  const double deltaC = b.C - a.C;
  const double deltaH = 2.0 * std::sqrt(chromaProduct) * std::sin(radians(deltaHue) / 2.0);

  const double lOffset = (meanL - 50.0) * (meanL - 50.0);
  // Smallest (1) at mean lightness 50 and about 1.75 at 100, so the same lightness step counts for
  // less near white.
  const double sL = 1.0 + 0.015 * lOffset / std::sqrt(20.0 + lOffset);
  const double sC = 1.0 + 0.045 * meanC;
  const double t = 1.0 - 0.17 * std::cos(radians(meanHue - 30.0)) + 0.24 * std::cos(radians(2.0 * meanHue)) +
                   0.32 * std::cos(radians(3.0 * meanHue + 6.0)) - 0.20 * std::cos(radians(4.0 * meanHue - 63.0));
  const double sH = 1.0 + 0.015 * meanC * t;
  const double hueOffset = (meanHue - 275.0) / 25.0;
  const double deltaTheta = 30.0 * std::exp(-hueOffset * hueOffset);
  const double meanC7 = std::pow(meanC, 7.0);
  // Never positive, and noticeable only for strong chroma with a mean hue near 275, where
  // deltaTheta peaks at 30. There it couples the chroma and hue terms below.
  const double rT = -2.0 * std::sqrt(meanC7 / (meanC7 + kPow25To7)) * std::sin(radians(2.0 * deltaTheta));

  const double l = deltaL / sL;
  const double c = deltaC / sC;
  const double hh = deltaH / sH;
  return std::sqrt(l * l + c * c + hh * hh + rT * c * hh);
}

}  // namespace photoline::background_grading
