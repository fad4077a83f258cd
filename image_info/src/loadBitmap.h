#pragma once
// Loading a file through the image library.
#include <FreeImage.h>

namespace photoline::image_info {

// The bitmap the image library makes of the file, or null when it cannot
// load it. Formats whose loaders run away on a damaged file (endless reads
// at its end, writes past their buffers, a picture made of nothing) read
// through a handle that stops the load once the loader asks for bytes past
// the end; every other format loads exactly as FreeImage_Load does. `flags`
// go to the format's loader.
FIBITMAP* loadBitmap(int format, const char* path, int flags);

}  // namespace photoline::image_info
