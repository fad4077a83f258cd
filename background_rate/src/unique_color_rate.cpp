// The measurement: which share of the border frame has the background colour.
#include <algorithm>
#include <cstdint>

#include <opencv2/imgproc.hpp>

#include "common/flatten_alpha.h"
#include "background_rate.h"

namespace photoline::background_rate {
namespace {

// An image counts as transparent when more than 1/20 of its pixels have alpha 0.
constexpr std::int64_t kTransparentShareDivisor = 20;

// The ends are formed in 64 bits: the Windows build stores any int colour, and
// a colour near the int limits must clamp, not wrap around.
int clampByte(std::int64_t v) { return static_cast<int>(std::min<std::int64_t>(255, std::max<std::int64_t>(0, v))); }

double definedColorRate(const cv::Mat& bgr, int tolerance) {
  // Each end of each range is clamped on its own: a colour of 300 with a
  // tolerance of 2 gives [255, 255]; a negative tolerance matches nothing.
  const std::int64_t d = tolerance;
  const int lo0 = clampByte(R - d), hi0 = clampByte(R + d);
  const int lo1 = clampByte(G - d), hi1 = clampByte(G + d);
  const int lo2 = clampByte(B - d), hi2 = clampByte(B + d);
  std::int64_t framePixels = 0, matching = 0;
  forEachFrameRun(bgr, [&](const uchar* p, int count) {
    framePixels += count;
    for (int i = 0; i < count; ++i, p += 3)
      matching += p[0] >= lo0 && p[0] <= hi0 && p[1] >= lo1 && p[1] <= hi1 && p[2] >= lo2 && p[2] <= hi2;
  });
  return static_cast<double>(matching) / static_cast<double>(framePixels);
}

// The ten most frequent colours, by count and then by the lowest key; places
// left over stay empty (count 0). colors must be in ascending key order.
void topColors(const FrameColors& frame, int (&topCounts)[kTopPlaces], int (&topKeys)[kTopPlaces]) {
  std::fill(std::begin(topCounts), std::end(topCounts), 0);
  std::fill(std::begin(topKeys), std::end(topKeys), 0);
  int filled = 0;
  for (std::size_t i = 0; i < frame.colors.size(); ++i) {
    const int count = frame.counts[i];
    // Keys arrive in ascending order, so an equal count ranks after those
    // already placed: only a strictly larger count moves up.
    if (filled == kTopPlaces && count <= topCounts[kTopPlaces - 1]) continue;
    int place = std::min(filled, kTopPlaces - 1);
    while (place > 0 && topCounts[place - 1] < count) {
      topCounts[place] = topCounts[place - 1];
      topKeys[place] = topKeys[place - 1];
      --place;
    }
    topCounts[place] = count;
    topKeys[place] = frame.colors[i];
    filled = std::min(filled + 1, kTopPlaces);
  }
}

double foundColorRate(const cv::Mat& bgr, int tolerance) {
  FrameColors frame = countFrameColors(bgr);
  int topCounts[kTopPlaces], topKeys[kTopPlaces];
  topColors(frame, topCounts, topKeys);
  std::int64_t matching = topCounts[0];
  int chosen = 0;
  if (tolerance != 0) {
    // The merge takes the tolerance as an 8-bit value.
    matching = computeColorRange(topCounts, topKeys, frame.counts.data(), frame.colors.data(),
                                 static_cast<unsigned long>(frame.colors.size()),
                                 static_cast<unsigned char>(tolerance), chosen);
  }
  const int key = topKeys[chosen];
  R = (key >> 16) & 0xFF;
  G = (key >> 8) & 0xFF;
  B = key & 0xFF;
  return static_cast<double>(matching) / static_cast<double>(frame.framePixels);
}

}  // namespace
}  // namespace photoline::background_rate

float unique_color_rate(cv::Mat image, char* /*path: not read*/, bool definedColor, int tolerance) {
  using namespace photoline::background_rate;
  isTrans = false;
  if (image.data == nullptr || image.empty()) return 0.0f;
  // Only 8-bit samples are measured; other depths would be read as
  // meaningless bytes, so they count like an unsupported channel count.
  if (image.depth() != CV_8U) return 0.0f;

  cv::Mat bgr;
  switch (image.channels()) {
    case 1:
      cv::cvtColor(image, bgr, cv::COLOR_GRAY2BGR);
      break;
    case 3:
      bgr = image;
      break;
    case 4: {
      bgr = photoline::flattenAlpha(image);
      std::int64_t transparent = 0;
      for (int y = 0; y < image.rows; ++y) {
        const uchar* p = image.ptr<uchar>(y);
        for (int x = 0; x < image.cols; ++x) transparent += p[4 * x + 3] == 0;
      }
      const std::int64_t pixels = static_cast<std::int64_t>(image.cols) * image.rows;
      if (transparent > pixels / kTransparentShareDivisor) isTrans = true;
      break;
    }
    default:
      return 0.0f;
  }
  // Double division, handed back in single precision.
  const double rate = definedColor ? definedColorRate(bgr, tolerance) : foundColorRate(bgr, tolerance);
  return static_cast<float>(rate);
}
