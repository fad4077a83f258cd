#include <gtest/gtest.h>

#include <cmath>

#include "background_grading.h"

using photoline::background_grading::colourDistance;
using photoline::background_grading::Lch;
using photoline::background_grading::toLch;

namespace {

Lch fromLab(double L, double a, double b) { return Lch{L, std::hypot(a, b), std::atan2(b, a)}; }

}  // namespace

TEST(ToLch, PublishedSrgbLabValues) {
  struct Case {
    int r, g, b;
    double L, a, bStar;
  };
  for (const Case& c : {Case{255, 0, 0, 53.24, 80.09, 67.20}, Case{0, 255, 0, 87.73, -86.18, 83.18},
                        Case{0, 0, 255, 32.30, 79.19, -107.86}, Case{255, 255, 255, 100.0, 0.0, 0.0},
                        Case{0, 0, 0, 0.0, 0.0, 0.0}, Case{128, 128, 128, 53.585, 0.0, 0.0}}) {
    SCOPED_TRACE(testing::Message() << c.r << "," << c.g << "," << c.b);
    const Lch got = toLch(c.r, c.g, c.b);
    const Lch want = fromLab(c.L, c.a, c.bStar);
    EXPECT_NEAR(got.L, want.L, 0.01);
    EXPECT_NEAR(got.C, want.C, 0.01);
    if (want.C > 1) {
      EXPECT_NEAR(got.h, want.h, 1e-4);
    }
  }
}

// Pairs of the published CIEDE2000 test data (Sharma, Wu and Dalal) whose
// differences the stored chroma and hue leave unchanged: near-blue pairs at
// high chroma, and a pair whose hues lie just under 180 degrees apart.
TEST(ColourDistance, PublishedPairsAndSymmetry) {
  struct Pair {
    double L1, a1, b1, L2, a2, b2, dE;
  };
  for (const Pair& p : {Pair{50, -1.3802, -84.2814, 50, 0, -82.7485, 1.0000},
                        Pair{50, -1.1848, -84.8006, 50, 0, -82.7485, 1.0000},
                        Pair{50, -0.9009, -85.5211, 50, 0, -82.7485, 1.0000},
                        Pair{50, -0.001, 2.49, 50, 0.0009, -2.49, 4.8045}}) {
    const Lch one = fromLab(p.L1, p.a1, p.b1), two = fromLab(p.L2, p.a2, p.b2);
    EXPECT_NEAR(colourDistance(one, two), p.dE, 1e-4);
    EXPECT_NEAR(colourDistance(two, one), p.dE, 1e-4);
  }
  const Lch grey = toLch(200, 200, 200);
  EXPECT_EQ(colourDistance(grey, grey), 0.0);
}
