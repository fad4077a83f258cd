#pragma once
// The photos a batch command is given: paths and folders on the command
// line, lists of paths in a file or on standard input.
#include <string>
#include <vector>

namespace photoline::cli {

struct InputOptions {
  bool recursive = false;  // -r: folders stand for the image files below them, at any depth
  std::string filesFrom;   // --files-from FILE ("-": standard input), one path a line
  bool nulSeparated = false;  // -0: the list is separated by NUL bytes instead of line ends
};

struct GatheredInputs {
  std::vector<std::string> photos;
  // Inputs that gave no photo, said as a sentence ("no images in FOLDER").
  std::vector<std::string> problems;
  // Files a folder walk left out: regular files that are not photos photoline
  // reads (by extension; hidden files are not counted).
  std::vector<std::string> skipped;
};

// Every photo named, in order: a folder stands for its image files by name
// (sorted by path); a path that is not a folder is a photo, whether it exists
// or not (reading it says why it cannot be read). InputError when the list
// file cannot be read.
GatheredInputs gatherInputs(const std::vector<std::string>& arguments, const InputOptions& options);

// The paths of a list: one a line (a CR before the line end is dropped) or
// NUL-separated; empty entries are skipped.
std::vector<std::string> splitList(const std::string& text, bool nulSeparated);

}  // namespace photoline::cli
