#pragma once
// What the pipeline's files share besides the public header.
#include <optional>

#include "PhotoInspect/PhotoInspect.h"

namespace photoline::inspect {

// Run a photo command's body on a photo read for it: the check's onPhoto for
// a check whose value is one function of the photo.
template <Json (*PhotoJson)(Photo&)>
Json photoCheck(Photo& photo, const BatchOptions&) {
  return PhotoJson(photo);
}

// ---- Lines made in worker processes (checkWorkers.cpp) ----

// True unless PHOTOLINE_DECODE_IN_PROCESS=1 or PHOTOLINE_CHECK_IN_PROCESS=1
// asks for lines made in this process, or this process is a worker.
bool checkWorkersWanted();
// The workers' loader is running and has this process's checks.
bool checkWorkersReady();
// The photo's line from a worker; nullopt when no worker can be had (the
// caller makes the line itself).
std::optional<Json> lineFromWorker(const std::string& path, std::size_t index, const BatchOptions& options);
// The photo's line made on the calling thread, one stage after another (the
// same line a batch of this process gives it), for a worker.
Json lineOnThisThread(const std::string& path, std::size_t index, const BatchOptions& options);
// PHOTOLINE_CHECK_SECONDS (a whole number from 1 to 86400), else 600: the
// time one check of a photo may take in a worker.
unsigned checkTimeLimit();

// What a photo's line is doing on this thread: kDecodeStage while a photo
// is decoded, else the index of the check running. A worker tells its caller,
// so that a crash is put down to the decoder or to the check.
constexpr int kDecodeStage = -1;
using StageListener = void (*)(int stage);
void setStageListener(StageListener listener);
// Enter a stage; gives the stage it replaced.
int enterStage(int stage);

}  // namespace photoline::inspect
