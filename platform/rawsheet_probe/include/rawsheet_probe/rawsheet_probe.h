#pragma once
// DNG size probe: the full-resolution image of a DNG file's TIFF structure.
#include <cstdint>

#include "photoline/export.h"

namespace photoline::rawsheet_probe {

struct DNGInfo {
  std::int32_t width = 0;   // 0 when the file holds no readable full-resolution image
  std::int32_t height = 0;
};

PHOTOLINE_API DNGInfo GetDNGInfo(wchar_t* path);

}  // namespace photoline::rawsheet_probe
