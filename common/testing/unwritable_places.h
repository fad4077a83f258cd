#pragma once
// The places a program's result cannot be written, for the tests that check
// a failed write is a failure and leaves what was there before.
#include <string>
#include <vector>

#include "test_support.h"

namespace photoline::testkit {

struct UnwritablePlace {
  std::string path;
  std::string reason;  // strerror's words for the failure
};

// A missing folder, a path under the regular file `regularFile`, a device
// that is always full (where device nodes can be made) and, where a tmpfs
// can be mounted, a full filesystem on which the file `earlier` already
// holds `before` (a line is printed when that case cannot run). The result
// file is named `name` in each place.
class UnwritablePlaces {
 public:
  UnwritablePlaces(const ScratchDir& dir, const std::string& regularFile, const std::string& name,
                   const std::string& earlier, const std::string& before);
  const std::vector<UnwritablePlace>& places() const { return places_; }
  // The full filesystem's file, or empty when that case does not run.
  const std::string& fullDiskFile() const { return fullDiskFile_; }
  // No ".part" scratch file is left in the scratch folder or on the full disk.
  void expectNoScratchLeft() const;

 private:
  const ScratchDir& dir_;
  TmpfsMount disk_;
  std::vector<UnwritablePlace> places_;
  std::string fullDiskFile_;
};

}  // namespace photoline::testkit
