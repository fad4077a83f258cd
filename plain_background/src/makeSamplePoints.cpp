#include <algorithm>

#include "plain_background.h"

namespace photoline::plain_background {
namespace {

constexpr int kGridBands = 9;

// Centres of nine equal bands over [0, length): the step is single precision and
// accumulated, each centre rounded half up. A length of 9 or less puts the last
// centres on or past the end; they are kept on the last pixel.
std::vector<int> bandCentres(int length) {
  const float step = static_cast<float>(length) / kGridBands;
  std::vector<int> centres;
  centres.reserve(kGridBands);
  float v = step * 0.5f;
  // The tenth centre, 9.5 steps in, always lies past the end.
  for (int band = 0; band < kGridBands; ++band, v += step) {
    const int c = static_cast<int>(static_cast<double>(v) + 0.5);
    centres.push_back(std::min(c, length - 1));
  }
  return centres;
}

}  // namespace

std::vector<cv::Point> makeSamplePoints(int w, int h, int count) {
  if (count == kBorderPointCount) {
    // Corners and edge middles, clockwise from the top left by rows.
    return {{0, 0},         {w / 2, 0},     {w - 1, 0},         {0, h / 2},
            {w - 1, h / 2}, {0, h - 1},     {w / 2, h - 1},     {w - 1, h - 1}};
  }
  const std::vector<int> xs = bandCentres(w);
  const std::vector<int> ys = bandCentres(h);
  std::vector<cv::Point> points;
  points.reserve(kGridPointCount);
  for (int y : ys)
    for (int x : xs) points.emplace_back(x, y);
  return points;
}

}  // namespace photoline::plain_background
