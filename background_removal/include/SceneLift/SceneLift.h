#pragma once
// SceneLift: cuts a product out of its photograph and writes four cut-out
// variants, flattened onto white, into an output folder.
#include <string>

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
// has no foreground, or whose tracing programs (potrace, Ghostscript,
// ImageMagick convert) cannot run, writes no result file. The EPS trace is
// rasterised by Ghostscript itself, so ImageMagick's policy on EPS plays no
// part.
//
// The four variants run at once, on up to four threads (PHOTOLINE_CUTOUT_THREADS
// = 1 to 4 sets how many), each in its own private folder made inside
// outputFolder; their files are renamed into outputFolder at the end, so the
// folder ends as if the variants had run one after the other, and a link
// planted at one of the names is replaced, never written through. Calls that
// share an output folder should not overlap: every file lands whole, but the
// folder then holds a mix of both calls' files.
PHOTOLINE_API int SceneLift(wchar_t* sourcePath, wchar_t* outputFolder, int keepGreyPatches, int borderMode);

namespace photoline::background_removal {

// SceneLift, telling why a variant wrote no result when a helper program
// could not be started, failed or ran past its deadline: "variant N: " and
// the program with what happened (its exit status and the last line it wrote
// on standard error), the first such failure in variant order. Empty when
// every helper ran. Returns what SceneLift returns.
PHOTOLINE_API int SceneLiftChecked(wchar_t* sourcePath, wchar_t* outputFolder, int keepGreyPatches, int borderMode,
                                   std::string& helperFailure);

}  // namespace photoline::background_removal
