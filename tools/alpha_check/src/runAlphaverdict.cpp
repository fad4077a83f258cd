// The command line of alphaverdict.
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

#include "alpha_check.h"

namespace photoline::alpha_check {
namespace {

// Turns the command line into one checkTrimap call, or into a message and exit code. Help is
// tested first, then the argument count, then that both inputs exist, so argv[1] and argv[2] are
// read only once the count allows it. Messages go to stdout, with the usage ahead of an argument
// error.
const char* const kDefaultOutput = "output.txt";

void printUsage() { std::fputs(kUsage, stdout); }

// Tests neither file type nor readability: a directory passes too, and decoding is left to
// checkTrimap.
bool exists(const char* path) {
  struct stat info;
  return ::stat(path, &info) == 0;
}

}  // namespace

const char* const kUsage =
    "use this script to check a pair alpha and red/blue trimap\n"
    "usage: alphaverdict.exe alpha_img trimap_img output_file\n"
    "output_file is an optional parameter to store the output as a json file\n"
    "If the script returns -1, it did not work properly.\n"
    "really_wrong_trimap_trimap means that the trimap cannot be corrected automatically\n"
    "blank_alpha means that the alpha mask is either entirely white or entirely black\n";

const char* const kHelpDetails =
    "\n"
    "The verdicts go to output_file (default output.txt, replaced whole) as JSON, and\n"
    "the exit code is their sum: wrong_trimap_trimap 1, really_wrong_trimap_trimap 2,\n"
    "wrong_trimap_foreground 4, wrong_trimap_background 8, blank_alpha 16,\n"
    "trimap_trimap_too_wide 32.\n"
    "Exit code -1 (255 in a shell): wrong arguments, an input file missing or unreadable,\n"
    "a trimap without colour or smaller than 3 x 3, or output_file cannot be written;\n"
    "no verdict file is written then.\n";

int runAlphaverdict(int argc, char** argv) {
  // argc includes the program name, so two image paths give argc 3 and given 2.
  const int given = argc - 1;
  // Help counts only as the sole argument; "--help x" is taken as two paths.
  if (given == 1 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    printUsage();
    std::fputs(kHelpDetails, stdout);
    return 0;
  }
  if (given != 2 && given != 3) {
    printUsage();
    std::fputs("wrong number of arguments", stdout);
    return kFailed;
  }
  if (!exists(argv[1]) || !exists(argv[2])) {
    printUsage();
    std::fputs("at least one of the input files does not exist", stdout);
    return kFailed;
  }
  // A finished check returns 0 to 63, so it never collides with kFailed.
  return checkTrimap(argv[1], argv[2], given == 3 ? argv[3] : kDefaultOutput);
}

}  // namespace photoline::alpha_check
