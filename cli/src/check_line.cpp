/*
 * Decodes the photo in colour first and, if that works, runs the checks on it in table order and
 * stores each non-null result under the check's key. A failed decode ends the line with an "error"
 * member and no check runs.
 */
#include "check_line.h"

#include <memory>
#include <mutex>

namespace photoline::cli {

Json checkLine(const std::string& path, std::size_t index, const BatchOptions& options) {
  const auto& checks = batchChecks();
  // Serial checks keep module-wide state: one lock each, for every caller in the process.
  static const std::vector<std::unique_ptr<std::mutex>> locks = [&] {
    std::vector<std::unique_ptr<std::mutex>> made(checks.size());
    for (std::size_t j = 0; j < checks.size(); ++j)
      if (checks[j].serial) made[j] = std::make_unique<std::mutex>();
    return made;
  }();
  Photo photo(path, index);
  Json line = Json::object().set("path", path);
  try {
    photo.color();
  } catch (const std::exception& e) {
    return line.set("error", e.what()[0] ? e.what() : "cannot read image");
  }
  for (std::size_t j = 0; j < checks.size(); ++j) {
    // The lock lasts for one round of the loop, so a thread never holds two of them and callers
    // cannot deadlock here.
    std::unique_lock<std::mutex> lock;
    if (locks[j]) lock = std::unique_lock<std::mutex>(*locks[j]);
    Json result = checkOnPhoto(checks[j], photo, options);
    if (!result.isNull()) line.set(checks[j].key, std::move(result));
  }
  return line;
}

}  // namespace photoline::cli
