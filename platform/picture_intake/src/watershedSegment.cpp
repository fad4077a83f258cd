// Separating the product from a plain background with a marker watershed.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <new>
#include <vector>

#include "picture_intake.h"

namespace {

// Colour distance (largest channel difference) to the background up to which a
// pixel seeds the background: the frame's own spread (the upper quartile of its
// pixels near the background colour) plus a margin, within limits.
constexpr int kCalmDistance = 8;
constexpr int kCalmMargin = 4;
constexpr int kCalmCeiling = 32;
// Frame pixels further than this from the background are taken for the object
// when the spread is measured.
constexpr int kSpreadCeiling = 48;
// A pixel at least this far from the background (and at least twice the calm
// distance) is clearly object; it seeds the object where the picture is flat
// there or where it lies this deep inside the clear object (so that the soft
// rim of an outline is left to the watershed).
constexpr int kObjectDistance = 24;
constexpr int kSeedGradient = 6;
constexpr int kSeedDepth = 2;
// Luminance weights and the level from which a background counts as light.
constexpr double kLumaRed = 0.21, kLumaGreen = 0.72, kLumaBlue = 0.07;
constexpr int kLightBackground = 123;

constexpr unsigned char kUnknown = 0, kBackground = 1, kObject = 2;

struct Picture {
  int w = 0, h = 0;
  std::vector<std::array<unsigned char, 3>> rgb;
};

Picture readPicture(const ImageData* image) {
  Picture p;
  p.w = image->width;
  p.h = image->height;
  p.rgb.resize(static_cast<std::size_t>(p.w) * p.h);
  const int ch = image->channels;
  for (std::size_t i = 0; i < p.rgb.size(); ++i) {
    const unsigned char* px = image->pixels + i * ch;
    p.rgb[i] = ch >= 3 ? std::array<unsigned char, 3>{px[0], px[1], px[2]}
                       : std::array<unsigned char, 3>{px[0], px[0], px[0]};
  }
  return p;
}

// Indices of the outermost one-pixel frame, each once.
std::vector<std::size_t> framePixels(int w, int h) {
  std::vector<std::size_t> frame;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (y == 0 || y == h - 1 || x == 0 || x == w - 1) frame.push_back(static_cast<std::size_t>(y) * w + x);
  return frame;
}

// The value below which `share` of the histogram's entries lie (upper end).
int histogramQuantile(const std::array<std::size_t, 256>& hist, std::size_t total, double share) {
  const std::size_t wanted = static_cast<std::size_t>(share * static_cast<double>(total));
  std::size_t seen = 0;
  for (int v = 0; v < 256; ++v) {
    seen += hist[v];
    if (seen > wanted) return v;
  }
  return 255;
}

// Largest channel difference of every pixel to the colour `bg`.
std::vector<unsigned char> distanceTo(const Picture& p, const std::array<int, 3>& bg) {
  std::vector<unsigned char> d(p.rgb.size());
  for (std::size_t i = 0; i < p.rgb.size(); ++i) {
    int m = 0;
    for (int c = 0; c < 3; ++c) m = std::max(m, std::abs(p.rgb[i][c] - bg[c]));
    d[i] = static_cast<unsigned char>(m);
  }
  return d;
}

// Colour gradient: the largest Sobel magnitude (|gx| + |gy|) / 8 over the channels.
std::vector<unsigned char> gradient(const Picture& p) {
  const int w = p.w, h = p.h;
  std::vector<unsigned char> g(p.rgb.size(), 0);
  auto at = [&](int x, int y, int c) {
    x = std::clamp(x, 0, w - 1);
    y = std::clamp(y, 0, h - 1);
    return static_cast<int>(p.rgb[static_cast<std::size_t>(y) * w + x][c]);
  };
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      int best = 0;
      for (int c = 0; c < 3; ++c) {
        const int gx = at(x + 1, y - 1, c) + 2 * at(x + 1, y, c) + at(x + 1, y + 1, c) - at(x - 1, y - 1, c) -
                       2 * at(x - 1, y, c) - at(x - 1, y + 1, c);
        const int gy = at(x - 1, y + 1, c) + 2 * at(x, y + 1, c) + at(x + 1, y + 1, c) - at(x - 1, y - 1, c) -
                       2 * at(x, y - 1, c) - at(x + 1, y - 1, c);
        best = std::max(best, (std::abs(gx) + std::abs(gy)) / 8);
      }
      g[static_cast<std::size_t>(y) * w + x] = static_cast<unsigned char>(std::min(best, 255));
    }
  return g;
}

// The mask shrunk by `radius`: set where the whole (2 radius + 1) square
// around the pixel is set (pixels past the picture's edge count as set).
std::vector<unsigned char> erode(const std::vector<unsigned char>& mask, int w, int h, int radius) {
  std::vector<unsigned char> across(mask.size()), out(mask.size());
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      unsigned char all = 1;
      for (int k = std::max(0, x - radius); k <= std::min(w - 1, x + radius) && all; ++k)
        all = mask[static_cast<std::size_t>(y) * w + k];
      across[static_cast<std::size_t>(y) * w + x] = all;
    }
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      unsigned char all = 1;
      for (int k = std::max(0, y - radius); k <= std::min(h - 1, y + radius) && all; ++k)
        all = across[static_cast<std::size_t>(k) * w + x];
      out[static_cast<std::size_t>(y) * w + x] = all;
    }
  return out;
}

// Flood the unlabelled pixels from the labelled ones in order of rising
// gradient (first come, first served within a level): each pixel takes the
// label of the neighbour that reached it first.
void flood(std::vector<unsigned char>& label, const std::vector<unsigned char>& grad, int w, int h) {
  std::array<std::vector<std::size_t>, 256> buckets;
  std::array<std::size_t, 256> read{};
  std::vector<unsigned char> from(label.size(), kUnknown);  // label offered to a queued pixel
  auto offer = [&](std::size_t i, unsigned char lab, int level) {
    if (label[i] != kUnknown || from[i] != kUnknown) return;
    from[i] = lab;
    buckets[std::max<int>(grad[i], level)].push_back(i);
  };
  auto neighbours = [&](std::size_t i, auto&& visit) {
    const int x = static_cast<int>(i % w), y = static_cast<int>(i / w);
    if (x > 0) visit(i - 1);
    if (x < w - 1) visit(i + 1);
    if (y > 0) visit(i - w);
    if (y < h - 1) visit(i + w);
  };
  for (std::size_t i = 0; i < label.size(); ++i)
    if (label[i] != kUnknown) neighbours(i, [&](std::size_t j) { offer(j, label[i], 0); });
  for (int level = 0; level < 256; ++level) {
    while (read[level] < buckets[level].size()) {
      const std::size_t i = buckets[level][read[level]++];
      label[i] = from[i];
      neighbours(i, [&](std::size_t j) { offer(j, label[i], level); });
    }
  }
}

ImageData* segment(const ImageData* image) {
  if (!photoline::picture_intake::holdsImage(image)) return photoline::picture_intake::emptyRecord();
  const Picture p = readPicture(image);
  const int w = p.w, h = p.h;

  // Background colour: the per-channel median of the outermost frame.
  const std::vector<std::size_t> frame = framePixels(w, h);
  std::array<int, 3> bg{};
  for (int c = 0; c < 3; ++c) {
    std::array<std::size_t, 256> hist{};
    for (std::size_t i : frame) ++hist[p.rgb[i][c]];
    bg[c] = histogramQuantile(hist, frame.size(), 0.5);
  }
  const std::vector<unsigned char> dist = distanceTo(p, bg);
  std::array<std::size_t, 256> spread{};
  std::size_t near = 0;
  for (std::size_t i : frame)
    if (dist[i] <= kSpreadCeiling) {
      ++spread[dist[i]];
      ++near;
    }
  const int quartile = near ? histogramQuantile(spread, near, 0.75) : kSpreadCeiling;
  const int calm = std::clamp(quartile + kCalmMargin, kCalmDistance, kCalmCeiling);
  const int far = std::max(kObjectDistance, 2 * calm);

  std::vector<unsigned char> clear(dist.size());
  for (std::size_t i = 0; i < dist.size(); ++i) clear[i] = dist[i] >= far ? 1 : 0;
  const std::vector<unsigned char> deep = erode(clear, w, h, kSeedDepth);
  const std::vector<unsigned char> grad = gradient(p);

  std::vector<unsigned char> label(dist.size(), kUnknown);
  bool anyObject = false;
  for (std::size_t i = 0; i < dist.size(); ++i) {
    if (dist[i] <= calm) {
      label[i] = kBackground;
    } else if (clear[i] && (deep[i] || grad[i] <= kSeedGradient)) {
      label[i] = kObject;
      anyObject = true;
    }
  }
  if (anyObject) {
    flood(label, grad, w, h);
  } else {
    std::fill(label.begin(), label.end(), kBackground);
  }

  const int luma = static_cast<int>(kLumaRed * bg[0] + kLumaGreen * bg[1] + kLumaBlue * bg[2]);
  const unsigned char objectValue = luma >= kLightBackground ? 255 : 0;
  photoline::picture_intake::RecordPtr out = photoline::picture_intake::newRecord(w, h, 1);
  for (std::size_t i = 0; i < label.size(); ++i)
    out->pixels[i] = label[i] == kObject ? objectValue : static_cast<unsigned char>(255 - objectValue);
  return out.release();
}

}  // namespace

ImageData* watershedSegment(ImageData* image) {
  try {
    return segment(image);
  } catch (const std::bad_alloc&) {
    return photoline::picture_intake::emptyRecord();
  }
}
