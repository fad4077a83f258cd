#pragma once
// The checks of `photoline check` over photos, for the command and for
// callers outside it (the Python module, prepare): the same checks, keys and
// errors everywhere.
#include <functional>
#include <string>
#include <vector>

#include "cli.h"

namespace photoline::cli {

// Photos named on the command line; a folder stands for the image files in it, by name.
std::vector<std::string> expandInputs(const std::vector<std::string>& inputs);

struct CheckBatch {
  BatchOptions options;
  unsigned jobs = 1;           // worker threads
  std::size_t firstIndex = 0;  // position of the first photo in its batch (names its cut-out folder)
  // Asked before each photo is read: true leaves it and the rest unchecked
  // (their lines hold only the path).
  std::function<bool()> stop;
};

// Decode the batch's watermark once (options.watermark names it); an
// unreadable one is reported under every photo's "watermark" key.
void loadWatermark(BatchOptions& options);

// Check every photo; deliver(i, line, unreadable) runs on the calling thread
// in input order as soon as photo i and all before it are done. Checks that
// keep module-wide state are never entered by two threads of the process at
// once, also when several batches run side by side.
void checkPhotos(const std::vector<std::string>& photos, const CheckBatch& batch,
                 const std::function<void(std::size_t index, Json& line, bool unreadable)>& deliver);

// The line of the photo at `path`, at position `index` of its batch.
Json checkLine(const std::string& path, std::size_t index, const BatchOptions& options);

}  // namespace photoline::cli
