#pragma once
// The stages of the exposure level: tables of the extreme grey values and
// their weighted scores.
#include <array>
#include <cstdint>

#include <opencv2/core.hpp>

namespace photoline::exposure {

// Counts per grey value: the bright table holds values 253 to 255, the dark one 0 to 24.
struct ExtremeTables {
  std::array<std::int32_t, 256> bright{};
  std::array<std::int32_t, 256> dark{};
};

ExtremeTables countExtremes(const cv::Mat& grey);  // 8-bit, one channel

// Near-white pixels weighted 1, 1/2 and 1/4 for 255, 254 and 253.
int brightScore(const ExtremeTables& tables);
// Near-black pixels weighted 0.9 to the power of their value.
int darkScore(const ExtremeTables& tables);

}  // namespace photoline::exposure
