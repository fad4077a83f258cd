#pragma once
// SceneLift: cuts a product out of its photograph and writes four cut-out
// variants, flattened onto white, into an output folder.
#include "photoline/export.h"

// Reads the photograph at sourcePath and writes "result1_" .. "result4_" +
// its file name into outputFolder (which must exist), together with the
// scratch files zukOut.bmp, zukOut.eps, zukOut1.png and zukOut.png, which are
// left behind. keepGreyPatches = 1 adds grey low-saturation patches close to
// the product and softens the result along them; borderMode = 1 is for photos
// whose product touches the border (edge chains starting at the border are
// dropped and the background is flooded from three corners only).
//
// Always returns 0: success is seen in the written files. Nothing is written
// when a path does not fit in 254 bytes of UTF-8 (255 for a result path), the
// folder is empty, or the photograph cannot be read; a variant whose photo
// has no foreground, or whose tracing programs (potrace, ImageMagick convert)
// cannot run, writes no result file. Calls that share an output folder must
// not overlap.
PHOTOLINE_API int SceneLift(wchar_t* sourcePath, wchar_t* outputFolder, int keepGreyPatches, int borderMode);
