// The level a corner count stands for.
#include "corner_count.h"

namespace photoline::corner_count {
namespace {
// Highest count of each level from One to Four; more is Five.
constexpr int kLevelOneMax = 60;
constexpr int kLevelTwoMax = 120;
constexpr int kLevelThreeMax = 200;
constexpr int kLevelFourMax = 300;
}  // namespace

const char* levelText(int corners) {
  if (corners <= 0) return "\nLevelZero";
  if (corners <= kLevelOneMax) return "\nLevelOne";
  if (corners <= kLevelTwoMax) return "\nLevelTwo";
  if (corners <= kLevelThreeMax) return "\nLevelThree";
  if (corners <= kLevelFourMax) return "\nLevelFour";
  return "\nLevelFive";
}

}  // namespace photoline::corner_count
