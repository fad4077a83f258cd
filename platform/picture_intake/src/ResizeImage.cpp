// Reducing a record by a factor with an area (box) filter.
#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "picture_intake.h"

namespace {

// The input pixels whose centres lie in output cell `index` of a scale `step`:
// [first, last), at least one pixel, inside [0, size).
void sourceSpan(int index, double step, int size, int& first, int& last) {
  first = static_cast<int>(std::ceil(index * step - 0.5));
  last = static_cast<int>(std::ceil((index + 1) * step - 0.5));
  if (first < 0) first = 0;
  if (first > size - 1) first = size - 1;
  if (last > size) last = size;
  if (last <= first) last = first + 1;
}

// One input pixel as red, green, blue, with alpha flattened the way the whole
// line does it: alpha 0 gives white, any other alpha scales each colour byte.
void readColour(const unsigned char* px, int channels, unsigned out[3]) {
  if (channels < 3) {
    out[0] = out[1] = out[2] = px[0];
    return;
  }
  for (int c = 0; c < 3; ++c) out[c] = px[c];
  if (channels >= 4) {
    const unsigned alpha = px[3];
    if (alpha == 0) {
      out[0] = out[1] = out[2] = 255;
    } else if (alpha != 255) {
      for (int c = 0; c < 3; ++c) out[c] = static_cast<unsigned>(px[c] * (alpha / 255.0));
    }
  }
}

ImageData* reduce(const ImageData* image, float factor) {
  if (!photoline::picture_intake::holdsImage(image)) return photoline::picture_intake::emptyRecord();
  const int inW = image->width;
  const int inH = image->height;
  const int channels = image->channels;
  // No enlarging: anything that is not a factor above 1 keeps the size.
  const double f = (std::isfinite(factor) && factor > 1.0f) ? static_cast<double>(factor) : 1.0;
  const int outW = std::max(1, static_cast<int>(std::lround(inW / f)));
  const int outH = std::max(1, static_cast<int>(std::lround(inH / f)));
  const double stepX = static_cast<double>(inW) / outW;
  const double stepY = static_cast<double>(inH) / outH;

  std::vector<int> colFirst(outW), colLast(outW);
  for (int x = 0; x < outW; ++x) sourceSpan(x, stepX, inW, colFirst[x], colLast[x]);

  photoline::picture_intake::RecordPtr out = photoline::picture_intake::newRecord(outW, outH, 3);
  const std::size_t inRow = static_cast<std::size_t>(inW) * channels;
  std::vector<unsigned long long> rowSums(static_cast<std::size_t>(inW) * 3);
  for (int y = 0; y < outH; ++y) {
    int rowFirst, rowLast;
    sourceSpan(y, stepY, inH, rowFirst, rowLast);
    // Column sums over the rows of this output row, then box sums along them.
    std::fill(rowSums.begin(), rowSums.end(), 0ULL);
    for (int sy = rowFirst; sy < rowLast; ++sy) {
      const unsigned char* row = image->pixels + sy * inRow;
      for (int sx = 0; sx < inW; ++sx) {
        unsigned rgb[3];
        readColour(row + static_cast<std::size_t>(sx) * channels, channels, rgb);
        for (int c = 0; c < 3; ++c) rowSums[static_cast<std::size_t>(sx) * 3 + c] += rgb[c];
      }
    }
    unsigned char* dst = out->pixels + static_cast<std::size_t>(y) * outW * 3;
    const unsigned long long rows = static_cast<unsigned long long>(rowLast - rowFirst);
    for (int x = 0; x < outW; ++x) {
      const unsigned long long count = rows * static_cast<unsigned long long>(colLast[x] - colFirst[x]);
      for (int c = 0; c < 3; ++c) {
        unsigned long long sum = 0;
        for (int sx = colFirst[x]; sx < colLast[x]; ++sx) sum += rowSums[static_cast<std::size_t>(sx) * 3 + c];
        dst[x * 3 + c] = static_cast<unsigned char>((sum + count / 2) / count);  // rounded mean
      }
    }
  }
  return out.release();
}

}  // namespace

ImageData* ResizeImage(ImageData* image, float factor) {
  try {
    return reduce(image, factor);
  } catch (const std::bad_alloc&) {
    return photoline::picture_intake::emptyRecord();
  }
}
