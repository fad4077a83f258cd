// A batch's mask folder: the mask of each photo by its name.
#include <filesystem>

#include "ReadyFrame/ReadyFrame.h"
#include "common/paths.h"

namespace photoline::prepare {

namespace fs = std::filesystem;

namespace {
const char* const kImageExtensions[] = {".png", ".tif", ".tiff", ".bmp", ".jpg", ".jpeg", ".webp"};
}  // namespace

// A mask that is not a folder comes back unchanged, whether or not it exists.
std::string maskForPhoto(const std::string& photo, const std::string& mask) {
  std::error_code ec;
  if (!fs::is_directory(mask, ec)) return mask;
  const fs::path name = fs::path(fileNameOf(photo));
  if (fs::is_regular_file(fs::path(mask) / name, ec)) return (fs::path(mask) / name).string();
  // The photo's full name has been tried first; then for cup.jpg come cup.png, cup.tif and so on,
  // the first match winning. An empty string means none was found.
  for (const char* ext : kImageExtensions) {
    const fs::path candidate = fs::path(mask) / (name.stem().string() + ext);
    if (fs::is_regular_file(candidate, ec)) return candidate.string();
  }
  return std::string();
}

}  // namespace photoline::prepare
