// Where each photo of a batch writes its file in the output folder.
#include <filesystem>
#include <map>
#include <set>

#include "ReadyFrame/ReadyFrame.h"
#include "common/paths.h"

namespace photoline::prepare {

namespace fs = std::filesystem;

std::vector<std::string> batchOutputPaths(const std::vector<std::string>& photos, const std::string& outDir,
                                          const std::string& extension, bool mirror) {
  std::vector<fs::path> folders;
  // Normalising first makes "a/./b" and "a/b" the same folder, so the comparison below sees equal
  // components.
  for (const auto& p : photos) folders.push_back(fs::path(p).lexically_normal().parent_path());
  fs::path root;
  if (mirror && !folders.empty()) {
    root = folders[0];
    for (const auto& f : folders) {
      fs::path common;
      auto a = root.begin(), b = f.begin();
      // Whole path components are compared, so /p/ab and /p/a share /p, not /p/a.
      for (; a != root.end() && b != f.end() && *a == *b; ++a, ++b) common /= *a;
      root = common;
    }
  }
  std::vector<fs::path> below(photos.size());
  std::vector<std::string> stems(photos.size()), sourceExts(photos.size());
  std::map<std::string, int> uses;
  for (std::size_t i = 0; i < photos.size(); ++i) {
    if (mirror) below[i] = folders[i].lexically_relative(root);
    // A photo lying directly in the root has the relative path "."; clearing it keeps the dot out
    // of the map keys and the output path.
    if (below[i] == ".") below[i].clear();
    const fs::path name(fileNameOf(photos[i]));
    stems[i] = name.stem().string();
    sourceExts[i] = name.extension().string();
    if (!sourceExts[i].empty()) sourceExts[i].erase(0, 1);
    // Counted for all photos before any name is given out, so the first of several clashing photos
    // gets its extension added too.
    ++uses[(below[i] / (stems[i] + extension)).string()];
  }
  std::vector<std::string> outputs(photos.size());
  std::set<std::string> taken;
  for (std::size_t i = 0; i < photos.size(); ++i) {
    std::string name = stems[i] + extension;
    if (uses[(below[i] / name).string()] > 1 && !sourceExts[i].empty()) name = stems[i] + "_" + sourceExts[i] + extension;
    std::string candidate = (below[i] / name).string();
    // The insert both tests and reserves the name. Each retry starts again from `name`, so three
    // photos a.jpg give a_jpg.jpg, a_jpg_2.jpg and a_jpg_3.jpg.
    for (int n = 2; !taken.insert(candidate).second; ++n)
      candidate = (below[i] / (fs::path(name).stem().string() + "_" + std::to_string(n) + extension)).string();
    outputs[i] = joinPath(outDir, candidate);
  }
  return outputs;
}

}  // namespace photoline::prepare
