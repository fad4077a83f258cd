/*
 * Passes the call to liftScene with a null failure pointer, so helper failures go unreported.
 */
#include "SceneLift/SceneLift.h"

#include "background_removal.h"

int SceneLift(wchar_t* sourcePath, wchar_t* outputFolder, int keepGreyPatches, int borderMode) {
  return photoline::background_removal::liftScene(sourcePath, outputFolder, keepGreyPatches, borderMode, nullptr);
}
