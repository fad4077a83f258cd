// JSON from outside: a rule profile (first role) or a file of check lines
// (second role), read and then used as the commands use them: the profile
// judges a line, and each check line the report keeps gives its card.
#include <exception>

#include "RuleBook/RuleBook.h"
#include "fuzz.h"
#include "report.h"

namespace {

void useProfile(const std::string& path) {
  const photoline::verdict::ProfileLoad load = photoline::verdict::loadProfile(path);
  if (!load.ok) return;
  const nlohmann::ordered_json line = {{"path", "x.png"}, {"focus", {{"grade", 2}}}, {"info", {{"width", 10}, {"height", 5}}}};
  photoline::verdict::verdictJson(photoline::verdict::evaluateVerdict(load.profile, line));
  photoline::verdict::profileJson(load.profile);
}

void useCheckLines(const std::string& path) {
  using namespace photoline::report;
  const CheckLines read = readCheckLines(path);
  for (std::size_t i = 0; i < read.lines.size(); ++i) {
    const Json& line = read.lines[i];
    if (!lineProblem(line).empty()) continue;  // left out of the report
    photoData(line, i, Thumbnail{}, "thumbs/00001.jpg", {}, {});
    variantFiles(line);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return photoline::fuzz::withFile(data, size, [](photoline::fuzz::FuzzFile& file) {
    if (file.secondRole) useCheckLines(file.path);
    else useProfile(file.path);
  });
}
