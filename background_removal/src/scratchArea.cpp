#include <cstdio>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "common/paths.h"
#include "background_removal.h"

namespace photoline::background_removal {

ScratchArea::ScratchArea(const std::string& outputFolder, int variants)
    : outputFolder_(outputFolder) {
  std::string pattern = joinPath(outputFolder, "zukWork-XXXXXX");
  if (mkdtemp(pattern.data()) == nullptr) return;
  root_ = pattern;
  for (int v = 0; v < variants; ++v)
    if (::mkdir(folder(v).c_str(), 0700) != 0) {
      std::error_code ec;
      std::filesystem::remove_all(root_, ec);
      root_.clear();
      return;
    }
}

ScratchArea::~ScratchArea() {
  if (root_.empty()) return;
  std::error_code ec;
  std::filesystem::remove_all(root_, ec);  // removes links, never what they point to
}

std::string ScratchArea::folder(int v) const {
  return root_.empty() ? std::string() : joinPath(root_, std::to_string(v + 1));
}

void ScratchArea::land(int v, const std::string& resultName) const {
  if (root_.empty()) return;
  const std::string from = folder(v);
  std::vector<std::string> names(std::begin(kScratchFiles), std::end(kScratchFiles));
  names.push_back(resultName);
  for (const std::string& name : names) {
    const std::string source = joinPath(from, name);
    struct stat st{};
    if (::lstat(source.c_str(), &st) != 0) continue;  // this variant did not get that far
    // A name the variant could not take over (a folder planted there) keeps
    // what it holds, as a write to it would have failed.
    std::rename(source.c_str(), joinPath(outputFolder_, name).c_str());
  }
}

}  // namespace photoline::background_removal
