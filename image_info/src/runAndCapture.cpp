// Run a program and capture its standard output through a temporary file.
#include <fstream>
#include <iterator>

#include "common/run_program.h"
#include "common/temp_file.h"
#include "image_info.h"

namespace photoline::image_info {

std::string runAndCapture(const std::vector<std::string>& argv) {
  // mkstemp: a fresh, unpredictable name, removed when `capture` goes away.
  auto capture = TempFile::create("photoline-exif-", ".txt");
  if (!capture) return {};
  RunOptions options;
  options.stdoutFd = capture->fd();
  runProgram(argv, options);  // the exit code is not examined
  capture->closeFd();
  std::ifstream in(capture->path(), std::ios::binary);
  if (!in) return {};
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace photoline::image_info
