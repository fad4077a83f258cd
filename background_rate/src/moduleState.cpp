// The module-wide colour parameters and the colour they start with.
#include "background_rate.h"

#if READYSCAN_MACOS_BUILD
// The macOS build starts with every value 0 or false.
int R = 0;
int G = 0;
int B = 0;
int colorDiff = 0;
bool definedBkg = false;
bool isTrans = false;
#else
int R;
int G;
int B;
int colorDiff;
bool definedBkg;
bool isTrans;

namespace {
// The Windows build sets its initial colour, white, when the library is loaded
// into a process, as its DLL entry point did.
__attribute__((constructor)) void setInitialColorOnLoad() {
  R = 255;
  G = 255;
  B = 255;
  definedBkg = false;
  colorDiff = 0;
  isTrans = false;
}
}  // namespace
#endif
