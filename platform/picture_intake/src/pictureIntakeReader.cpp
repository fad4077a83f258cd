// photoline-intake-reader: the helper program in which PictureIntake lets
// FreeImage decode outside files, so that a file that crashes the decoder,
// runs it out of memory or hangs it ends only this process.
//
//   photoline-intake-reader FLAGS PATH
//
// writes the decoded record to standard output (see pictureReply in
// image_record.h) and exits with 0 once it is written whole. The helper
// leaves with _exit, past any exit-time work.
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <new>

#include "common/helper_process.h"
#include "picture_intake.h"

namespace {

using photoline::kHelperDone;
using photoline::kHelperFailed;
using photoline::kHelperUsage;

int run(int argc, char** argv) {
  if (argc != 3) return kHelperUsage;
  char* end = nullptr;
  const long flags = std::strtol(argv[1], &end, 10);
  if (end == argv[1] || *end != '\0' || flags < INT_MIN || flags > INT_MAX) return kHelperUsage;
  photoline::limitThisHelper();
  const photoline::picture_intake::RecordPtr image =
      photoline::picture_intake::decodePicture(argv[2], static_cast<int>(flags));
  const std::string head = photoline::picture_intake::replyHead(*image);
  if (!photoline::writeAll(STDOUT_FILENO, head.data(), head.size())) return kHelperFailed;
  if (photoline::picture_intake::holdsImage(image.get()) &&
      !photoline::writeAll(STDOUT_FILENO, image->pixels, photoline::picture_intake::pixelBytes(*image)))
    return kHelperFailed;
  return kHelperDone;
}

}  // namespace

int main(int argc, char** argv) { photoline::helperMain(argc, argv, run); }
