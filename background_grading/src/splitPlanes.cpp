// The three colour planes of the frame band.
#include "background_grading.h"

namespace photoline::background_grading {

void splitPlanes(Grader& g, const unsigned char* rgb) {
  for (auto& p : g.plane) p.assign(static_cast<std::size_t>(g.n), 0);
  for (int y = 0; y < g.h; ++y) {
    const bool bandRow = y < g.bandRows || y >= g.h - g.bandRows;
    for (int x = 0; x < g.w; ++x) {
      // With bandRows 60 and bandCols 75 at 500 x 400, rows 60..339 copy only columns 0..74 and
      // 425..499; skipped pixels keep the 0 from assign, whatever their real colour.
      if (!bandRow && x >= g.bandCols && x < g.w - g.bandCols) continue;
      const std::size_t i = static_cast<std::size_t>(y) * g.w + x;
      for (int c = 0; c < 3; ++c) g.plane[c][i] = rgb[i * 3 + c];
    }
  }
}

}  // namespace photoline::background_grading
