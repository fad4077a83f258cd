/*
 * Locates a model file already fetched by the hub's client, reading only environment variables and
 * the cache's folders. hubCacheFolder picks the cache root, and hubCacheFile looks in the snapshot
 * named by refs/main, then in every snapshot folder. An empty string means not found in both.
 */
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "learned_cutout.h"

namespace photoline::learned_cutout {

namespace fs = std::filesystem;

namespace {

// A variable set to nothing counts as unset, so the next one in the order is tried.
std::string variable(const char* name) {
  const char* value = std::getenv(name);
  return value && *value ? std::string(value) : std::string();
}

}  // namespace

std::string hubCacheFolder() {
  if (std::string v = variable("HF_HUB_CACHE"); !v.empty()) return v;
  if (std::string v = variable("HUGGINGFACE_HUB_CACHE"); !v.empty()) return v;
  if (std::string v = variable("HF_HOME"); !v.empty()) return v + "/hub";
  if (std::string v = variable("XDG_CACHE_HOME"); !v.empty()) return v + "/huggingface/hub";
  if (std::string v = variable("HOME"); !v.empty()) return v + "/.cache/huggingface/hub";
  return std::string();
}

std::string hubCacheFile(const std::string& cache, const std::string& repo, const std::string& file) {
  if (cache.empty() || repo.empty() || file.empty()) return std::string();
  std::string folderName = "models--";
  // A slash becomes two dashes: owner/name is kept in models--owner--name.
  for (char c : repo) folderName += c == '/' ? std::string("--") : std::string(1, c);
  const fs::path repoFolder = fs::path(cache) / folderName;
  std::error_code ec;
  // The snapshot the main branch pointed at when the client last fetched it.
  std::ifstream ref(repoFolder / "refs" / "main");
  std::string revision;
  // The revision must be a single folder name, so one with a slash is passed over; if its snapshot
  // lacks the file, the scan below still runs.
  if (ref && std::getline(ref, revision) && !revision.empty() && revision.find('/') == std::string::npos) {
    const fs::path candidate = repoFolder / "snapshots" / revision / file;
    if (fs::is_regular_file(candidate, ec)) return candidate.string();
  }
  // A cache filled by revision only: any snapshot that has the file, the newest first.
  fs::path newest;
  fs::file_time_type newestTime{};
  // A missing snapshots folder sets ec, which skips the loop and returns an empty path.
  for (fs::directory_iterator it(repoFolder / "snapshots", ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path candidate = it->path() / file;
    if (!fs::is_regular_file(candidate, ec)) continue;
    const auto time = fs::last_write_time(candidate, ec);
    // The first hit is taken without comparing, since newestTime starts at the clock's epoch,
    // which can be later than real file times.
    if (newest.empty() || time > newestTime) newest = candidate, newestTime = time;
  }
  return newest.string();
}

}  // namespace photoline::learned_cutout
