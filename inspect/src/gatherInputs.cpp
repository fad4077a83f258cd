// The photos a batch is given: paths and folders, lists of paths in a file or
// on standard input.
#include "inspect.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>

#include "common/reasons.h"

namespace photoline::inspect {
namespace {

namespace fs = std::filesystem;

// Collects into one GatheredInputs the photos to inspect, the folder files passed over and the
// problems to report. gatherInputs hands each path to addInput, which expands a folder through
// addFolder and takes anything else as a photo unchecked, so the extension test applies to folder
// contents alone. Results are appended, arguments before listed paths, and duplicates stay.
bool looksLikeImage(const fs::path& p) {
  static const char* const kExtensions[] = {".jpg", ".jpeg", ".jpe", ".png", ".bmp", ".dib", ".tif", ".tiff",
                                            ".webp", ".pbm", ".pgm", ".ppm", ".pnm", ".sr", ".ras", ".exr",
                                            ".hdr", ".pic", ".jp2"};
  std::string ext = p.extension().string();
  // The parameter is unsigned char because tolower on a negative char, which a non-ASCII byte may
  // be, is undefined.
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  for (const char* e : kExtensions)
    if (ext == e) return true;
  return false;
}

// The image files of a folder (and, when recursive, of the folders below it), sorted by path.
void addFolder(const std::string& folder, bool recursive, GatheredInputs& out) {
  std::vector<std::string> found, skipped;
  bool hasSubfolders = false;
  std::error_code ec;
  auto consider = [&](const fs::directory_entry& entry) {
    // An error code of its own: an entry that cannot be examined is passed over, where setting ec
    // would end the walk.
    std::error_code fec;
    if (entry.is_directory(fec)) hasSubfolders = true;
    else if (entry.is_regular_file(fec)) {
      if (looksLikeImage(entry.path())) found.push_back(entry.path().string());
      else if (entry.path().filename().string().rfind('.', 0) != 0) skipped.push_back(entry.path().string());
    }
  };
  if (recursive) {
    for (fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec), end;
         !ec && it != end; it.increment(ec))
      consider(*it);
  } else {
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) consider(*it);
  }
  std::sort(skipped.begin(), skipped.end());
  // Added before the early returns, so a folder without images still tells which files were passed
  // over.
  out.skipped.insert(out.skipped.end(), skipped.begin(), skipped.end());
  // Tested before the plain empty case, since a folder that cannot be opened also leaves found
  // empty and would be reported as holding no images.
  if (ec && found.empty()) {
    out.problems.push_back("cannot read folder " + folder + ": " + reasonForErrno(ec.value()));
    return;
  }
  if (found.empty()) {
    out.problems.push_back("no images in " + folder +
                           (hasSubfolders && !recursive ? " (its subfolders are read with -r)" : ""));
    return;
  }
  // Directory iteration has no defined order; sorting each folder by itself keeps the order in
  // which the inputs were given.
  std::sort(found.begin(), found.end());
  out.photos.insert(out.photos.end(), found.begin(), found.end());
}

void addInput(const std::string& in, bool recursive, GatheredInputs& out) {
  std::error_code ec;
  if (fs::is_directory(in, ec)) addFolder(in, recursive, out);
  else out.photos.push_back(in);
}

}  // namespace

// Empty entries are dropped and the last one needs no separator: "a\r\n\nb" gives "a" and "b". In
// NUL mode a path keeps its newlines and a trailing carriage return.
std::vector<std::string> splitList(const std::string& text, bool nulSeparated) {
  std::vector<std::string> paths;
  const char separator = nulSeparated ? '\0' : '\n';
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(separator, start);
    if (end == std::string::npos) end = text.size();
    std::string entry = text.substr(start, end - start);
    if (!nulSeparated && !entry.empty() && entry.back() == '\r') entry.pop_back();
    if (!entry.empty()) paths.push_back(std::move(entry));
    start = end + 1;
  }
  return paths;
}

// A list file that cannot be opened throws, while an unreadable folder or an empty list becomes a
// problem beside the photos already gathered.
GatheredInputs gatherInputs(const std::vector<std::string>& arguments, const InputOptions& options) {
  GatheredInputs out;
  for (const auto& in : arguments) addInput(in, options.recursive, out);
  if (!options.filesFrom.empty()) {
    std::string text;
    if (options.filesFrom == "-") {
      text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    } else {
      std::ifstream list(options.filesFrom, std::ios::binary);
      if (!list) throw InputError("cannot read " + options.filesFrom + ": " + unreadableReason(options.filesFrom));
      text.assign(std::istreambuf_iterator<char>(list), std::istreambuf_iterator<char>());
    }
    const auto listed = splitList(text, options.nulSeparated);
    if (listed.empty()) out.problems.push_back("no paths in " + (options.filesFrom == "-" ? std::string("standard input") : options.filesFrom));
    for (const auto& in : listed) addInput(in, options.recursive, out);
  }
  return out;
}

}  // namespace photoline::inspect
