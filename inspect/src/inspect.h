#pragma once
// What the pipeline's files share besides the public header.
#include "PhotoInspect/PhotoInspect.h"

#include <string>

#include <opencv2/core.hpp>

namespace photoline::inspect {

// How a photo decoded in a worker process came out.
struct DecodeOutcome {
  bool answered = false;  // false: no worker could be started (decode in this process)
  bool failed = false;    // the worker crashed or ran past the time limit: why says so
  cv::Mat image;          // empty when nothing was decoded
  std::string why;        // the decoder's reason (as imreadOrEmpty gives it), or the failure
};
// Decode the photo as imreadOrEmpty does, in a worker process.
DecodeOutcome decodeInWorker(const std::string& path, int flags);
// False when PHOTOLINE_DECODE_IN_PROCESS=1 asks for decoding in this process.
bool decodeIsolated();

// Run a photo command's body on a photo read for it: the check's onPhoto for
// a check whose value is one function of the photo.
template <Json (*PhotoJson)(Photo&)>
Json photoCheck(Photo& photo, const BatchOptions&) {
  return PhotoJson(photo);
}

}  // namespace photoline::inspect
