// The label map (frame free, interior closed) and the seeds of the object region.
#include "background_grading.h"

namespace photoline::background_grading {

void markFrame(Grader& g) {
  const int w = g.w, h = g.h;
  const int top = g.bandRows, bottom = h - g.bandRows - 1;  // interior rows
  const int left = g.bandCols, right = w - g.bandCols - 1;  // interior columns
  g.label.assign(static_cast<std::size_t>(g.n), kFree);
  for (int y = top; y <= bottom; ++y)
    for (int x = left; x <= right; ++x) g.label[static_cast<std::size_t>(y) * w + x] = kInterior;

  // The interior's outline: its top row, the two ends of each row between,
  // then its bottom row.
  g.seeds.clear();
  auto at = [w](int x, int y) { return y * w + x; };
  if (top <= bottom && left <= right) {
    for (int x = left; x <= right; ++x) g.seeds.push_back(at(x, top));
    for (int y = top + 1; y < bottom; ++y) {
      g.seeds.push_back(at(left, y));
      g.seeds.push_back(at(right, y));
    }
    for (int x = left; x <= right; ++x) g.seeds.push_back(at(x, bottom));
  }
  // Stubs half-way into the side bands on the middle row, then into the top
  // and bottom bands on the middle column, in pairs.
  for (int k = 0; k < g.bandCols / 2; ++k) {
    g.seeds.push_back(at(g.bandCols - g.bandCols / 2 + k, h / 2));
    g.seeds.push_back(at(w - g.bandCols + k, h / 2));
  }
  for (int k = 0; k < g.bandRows / 2; ++k) {
    g.seeds.push_back(at(w / 2, g.bandRows - g.bandRows / 2 + k));
    g.seeds.push_back(at(w / 2, h - g.bandRows + k));
  }
}

}  // namespace photoline::background_grading
