#pragma once
// Photos decoded in worker processes (photoline-decode-worker, kept running
// from one photo to the next and started again after a crash): a decoder
// that aborts, segfaults or hangs on one photo costs that photo, never the
// process that asked. A worker serves one decode at a time; there are as many
// as decodes ever ran at once, and each ends when this process does.
#include <string>

#include <opencv2/core.hpp>

namespace photoline {

// How a photo decoded in a worker process came out.
struct DecodeOutcome {
  bool answered = false;  // false: no worker could be started (decode in this process)
  bool failed = false;    // the worker crashed or ran past the time limit: why says so
  cv::Mat image;          // empty when nothing was decoded
  std::string why;        // the decoder's reason (as imreadOrEmpty gives it), or the failure
};

// imreadOrEmpty of the photo, in a worker process. Each decode may take
// PHOTOLINE_DECODE_SECONDS (the worker is then killed: "the decoder did not
// finish within 60 s") and PHOTOLINE_DECODE_MEMORY_MB; a worker that dies
// gives "the decoder crashed on this photo: SIGABRT" (its signal).
DecodeOutcome decodeInWorker(const std::string& path, int flags);

// False when PHOTOLINE_DECODE_IN_PROCESS=1 asks for decoding in this process.
bool decodeIsolated();

// imreadOrEmpty in a worker process when one can be had (and decodeIsolated),
// in this process otherwise; failed, when given, tells a crash or a time-out
// (why then says which).
cv::Mat readImageIsolated(const std::string& path, int flags, std::string* why = nullptr, bool* failed = nullptr);

}  // namespace photoline
