#pragma once
// SurroundScore: is a product photo's border one plain background, what colour
// is it, how clean is it, and how far does the product keep from the edges.
#include <cstdint>

#include "photoline/export.h"

// The report on one image file. When the call ends early (the file cannot be
// decoded, or it is too small) `found` and `transparent` are 0 and every other
// field is -1.
struct BgGraderInfo {
  std::int32_t found;        // 1 when a plain background was accepted
  std::int32_t transparent;  // 1 when the file has an alpha channel in use
  std::int32_t red;          // mean background colour, 0..255 (-1: none)
  std::int32_t green;
  std::int32_t blue;
  double varianceRed;        // spread of the background colour (-1: none)
  double varianceGreen;
  double varianceBlue;
  std::int32_t grade;        // 26..100, higher is cleaner (-1: none)
  std::int32_t top;          // first row that differs from the background (-1: none)
  std::int32_t bottom;       // rows from the bottom edge to the lowest product row; touching gives 1 (-1: none)
  std::int32_t left;         // first column that differs from the background (-1: none)
  std::int32_t right;        // columns from the right edge to the rightmost product column; touching gives 1 (-1: none)
};

// Grades the background of the image file at `path`. Margins are in pixels of
// the file's image. Prints "\nImage is error" for a file that cannot be
// decoded and "\nImage is small" for one too small to grade.
PHOTOLINE_API BgGraderInfo getBgInfo(wchar_t* path);
