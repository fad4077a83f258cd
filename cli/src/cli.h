#pragma once
// What the photoline commands that read photos share: the photo, its reading
// and the checks' values come from the check pipeline (PhotoInspect.h);
// command.h has the rest.
#include <string>

#include <opencv2/core.hpp>

#include "PhotoInspect/PhotoInspect.h"
#include "command.h"
#include "common/reasons.h"

namespace photoline::cli {

using inspect::addVerdict;
using inspect::applyProfileOptions;
using inspect::batchChecks;
using inspect::BatchOptions;
using inspect::CheckBatch;
using inspect::checkLine;
using inspect::checkPhotos;
using inspect::createFolder;
using inspect::GatheredInputs;
using inspect::gatherInputs;
using inspect::InputOptions;
using inspect::loadWatermark;
using inspect::layoutError;
using inspect::lastReadLayout;
using inspect::layoutOf;
using inspect::onPhoto;
using inspect::Photo;
using inspect::readImage;
using inspect::writeImage;

// For a command whose output is one function of its photo and nothing else:
// the command's `run` hands the photo named first to the same function as the
// check of that key.
template <Json (*PhotoJson)(Photo&)>
int runPhotoCommand(const Args& args) {
  Photo photo(args.positional[0]);
  emit(onPhoto(args.command, photo, [&] { return PhotoJson(photo); }));
  return kExitOk;
}

}  // namespace photoline::cli
