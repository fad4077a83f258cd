#pragma once
// Small helpers shared by the test suites.
#include <string>

namespace photoline::testkit {

// A fresh folder under the temporary directory, removed with its contents at scope end.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Path of a photo shipped in the project's samples folder.
std::string samplePath(const std::string& name);

// Whole contents of a file ("" when it cannot be read).
std::string readFile(const std::string& path);

}  // namespace photoline::testkit
