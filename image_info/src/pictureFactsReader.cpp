// photoline-facts-reader: the helper program in which PictureFacts lets the
// image library and LibRaw read outside files, so that a file that crashes
// a decoder, runs it out of memory or hangs it ends only this process.
//
//   photoline-facts-reader library FORMAT PATH   the image library's facts
//   photoline-facts-reader raw-info PATH         LibRaw's facts for the full record
//   photoline-facts-reader raw-profile PATH      LibRaw's facts for the profile alone
//
// The reply goes to standard output; the exit code is 0 once it is written
// whole. The helper leaves with _exit, past any exit-time work.
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "common/helper_process.h"
#include "picture_facts.h"

namespace {

namespace pf = photoline::picture_facts;

constexpr int kDone = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;

// A format number of the image library (0 to 36).
bool parseFormat(const char* text, int& format) {
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || value < 0 || value > 36) return false;
  format = static_cast<int>(value);
  return true;
}

int reply(const std::string& bytes) {
  return photoline::writeAll(STDOUT_FILENO, bytes.data(), bytes.size()) ? kDone : kFailed;
}

int run(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "library") == 0) {
    int format = 0;
    if (!parseFormat(argv[2], format)) return kUsage;
    photoline::limitThisHelper();
    return reply(pf::encodeLibraryFacts(pf::readLibraryFacts(format, argv[3])));
  }
  if (argc == 3 && (std::strcmp(argv[1], "raw-info") == 0 || std::strcmp(argv[1], "raw-profile") == 0)) {
    photoline::limitThisHelper();
    return reply(pf::encodeRawFacts(pf::readRawFacts(argv[2], std::strcmp(argv[1], "raw-info") == 0)));
  }
  return kUsage;
}

}  // namespace

int main(int argc, char** argv) {
  int code = kFailed;
  try {
    code = run(argc, argv);
  } catch (...) {  // out of memory within the limit: no reply
    code = kFailed;
  }
  _exit(code);
}
