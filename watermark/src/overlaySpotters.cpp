#include "OverlaySpotter/OverlaySpotter.h"

// The file-path form was never given a body: it reads nothing.
int overlaySpotters(wchar_t*, wchar_t*, MATCHING_METHOD) { return 0; }
