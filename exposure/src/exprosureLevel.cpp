#include "LightMeter/LightMeter.h"

#include <opencv2/imgproc.hpp>

#include "exposure.h"

namespace {

// Weighted near-white pixels over 1 % of the picture, or near-black ones over
// 5 %, give the full level of 100.
constexpr double kFullOver = 0.01;
constexpr double kFullUnder = 0.05;
constexpr int kFullLevel = 100;

int level(int score, int area, double full) {
  const double share = static_cast<double>(score) / area;
  if (share > full) return kFullLevel;
  return static_cast<int>(share / full * kFullLevel);
}

}  // namespace

int exprosureLevel(cv::Mat image, wchar_t* /*path: never read*/, int& overLevel, int& underLevel) {
  using namespace photoline::exposure;
  if (image.data == nullptr || image.total() == 0) return 1;
  if (image.channels() != 1 && image.channels() != 3) return 1;
  // The tables hold 8-bit grey values only; wider samples are refused rather than misread.
  if (image.depth() != CV_8U) return 1;

  cv::Mat grey;
  if (image.channels() == 3)
    cv::cvtColor(image, grey, cv::COLOR_BGR2GRAY);
  else
    grey = image;

  const ExtremeTables tables = countExtremes(grey);
  const int area = image.cols * image.rows;  // 32-bit product
  overLevel = level(brightScore(tables), area, kFullOver);
  underLevel = level(darkScore(tables), area, kFullUnder);
  return 0;
}
