#pragma once
// JPEG header probe: what the JPEG's own markers say before the first scan.
#include <cstdint>
#include <memory>

#include "photoline/export.h"

namespace photoline::jfif_probe {

// Coding process of the first frame header: the start-of-frame marker less
// 0xFFC0 (0 baseline, 1 extended sequential, 2 progressive, 3 lossless, 5 to
// 7 and 13 to 15 hierarchical, 9 to 11 arithmetic coded).
constexpr std::int32_t kNoFrameHeader = -1;  // not a JPEG, or no frame header before the scan

struct JfifProbeInfo {
  std::int32_t codingProcess = kNoFrameHeader;
  // Description of the ICC profile carried in the APP2 segments, zero-terminated
  // (empty when there is none or it is incomplete). Never null.
  std::unique_ptr<wchar_t[]> profileDescription;
};

PHOTOLINE_API JfifProbeInfo LoadJfifProbe(wchar_t* path);

}  // namespace photoline::jfif_probe
