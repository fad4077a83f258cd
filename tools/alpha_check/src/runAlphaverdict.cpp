// The command line of alphaverdict.
#include <cstdio>
#include <sys/stat.h>

#include "alphaverdict.h"

namespace photoline::alphaverdict {
namespace {

const char* const kDefaultOutput = "output.txt";

void printUsage() {
  std::fputs(
      "use this script to check a pair alpha and red/blue trimap\n"
      "usage: alphaverdict.exe alpha_img trimap_img output_file\n"
      "output_file is an optional parameter to store the output as a json file\n"
      "If the script returns -1, it did not work properly.\n"
      "really_wrong_trimap_trimap means that the trimap cannot be corrected automatically\n"
      "blank_alpha means that the alpha mask is either entirely white or entirely black\n",
      stdout);
}

bool exists(const char* path) {
  struct stat info;
  return ::stat(path, &info) == 0;
}

}  // namespace

int runAlphaverdict(int argc, char** argv) {
  const int given = argc - 1;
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
  return checkTrimap(argv[1], argv[2], given == 3 ? argv[3] : kDefaultOutput);
}

}  // namespace photoline::alphaverdict
