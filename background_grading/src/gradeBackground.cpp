// The grader's run over one reduced picture.
#include "background_grading.h"

namespace photoline::background_grading {
namespace {

// The frame band: this share (in percent) of the height at top and bottom and
// of the width at left and right.
constexpr int kBandPercent = 15;

}  // namespace

GradeResult gradeBackground(const unsigned char* rgb, int w, int h, bool transparent) {
  // A picture too small for three rings of blocks has no frame to grade.
  if (!rgb || !gridHoldsRings(w, h)) return GradeResult();
  Grader g;
  g.w = w;
  g.h = h;
  g.n = static_cast<std::int64_t>(w) * h;
  g.bandRows = h * kBandPercent / 100;
  g.bandCols = w * kBandPercent / 100;
  g.transparent = transparent;
  splitPlanes(g, rgb);
  markFrame(g);
  findFlatBlocks(g);
  if (g.failed) return GradeResult();
  return decideBackground(g);
}

}  // namespace photoline::background_grading
