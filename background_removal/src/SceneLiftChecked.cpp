/*
 * Runs liftScene with the caller's string receiving the first helper failure.
 */
#include "SceneLift/SceneLift.h"

#include "background_removal.h"

namespace photoline::background_removal {

int SceneLiftChecked(wchar_t* sourcePath, wchar_t* outputFolder, int keepGreyPatches, int borderMode,
                     std::string& helperFailure) {
  // Cleared first, since a reused string could still hold an earlier call's failure.
  helperFailure.clear();
  return liftScene(sourcePath, outputFolder, keepGreyPatches, borderMode, &helperFailure);
}

}  // namespace photoline::background_removal
