#include "exposure.h"

namespace photoline::exposure {

// Each weighted count is added in double precision and truncated toward zero
// straight away (the score is an int), so small groups can add nothing.

int brightScore(const ExtremeTables& tables) {
  int score = tables.bright[255];
  score = static_cast<int>(score + tables.bright[254] * 0.5);
  score = static_cast<int>(score + tables.bright[253] * 0.25);
  return score;
}

// Weight of grey value 0 and the factor from one value to the next.
constexpr double kDarkWeight = 1.0;
constexpr double kDarkDecay = 0.9;
constexpr int kDarkValues = 25;

int darkScore(const ExtremeTables& tables) {
  int score = 0;
  double weight = kDarkWeight;  // 0.9 to the power v, by repeated multiplication
  for (int v = 0; v < kDarkValues; ++v) {
    score = static_cast<int>(score + tables.dark[v] * weight);
    weight *= kDarkDecay;
  }
  return score;
}

}  // namespace photoline::exposure
