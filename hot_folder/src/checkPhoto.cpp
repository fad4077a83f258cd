// photoline::hot_folder::checkPhoto: a photo's line from the check pipeline,
// and where it is filed by it.
#include "HotFolder/HotFolder.h"
#include "RuleBook/RuleBook.h"
#include "common/json.h"

namespace photoline::hot_folder {
namespace {

// Some check gave {"error": ...} on a photo that could be read.
bool hasFailedCheck(const Json& line) {
  for (const auto& member : line.items())
    if (member.value().is_object() && member.value().contains("error")) return true;
  return false;
}

}  // namespace

PhotoResult checkPhoto(const std::string& path, const inspect::BatchOptions& options, const verdict::Profile* profile) {
  Json line = inspect::checkLine(path, 0, options);
  const bool unreadable = line.contains("error");
  bool pass = !unreadable && !hasFailedCheck(line);
  // As check does, every line gets the verdict, an unreadable photo's too.
  if (profile) pass = inspect::addVerdict(line, *profile) && !unreadable;
  PhotoResult result;
  result.outcome = unreadable ? Outcome::kUnreadable : pass ? Outcome::kPassed : Outcome::kFailed;
  result.line = jsonText(line);
  return result;
}

}  // namespace photoline::hot_folder
