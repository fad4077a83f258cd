// photoline check: every single-photo check on many photos, one JSON line per
// photo in the order given, photos checked in parallel.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>
#include <unistd.h>

#include <opencv2/core.hpp>

#include "cli.h"
#include "check_line.h"
#include "commands.h"

namespace photoline::cli {
namespace {

// One photo of the batch while its checks run. The checks of a photo are
// separate tasks, so one slow photo does not hold a whole worker, and the
// decoded images are dropped as soon as the photo's last check is done.
struct PhotoState {
  std::unique_ptr<Photo> photo;
  std::once_flag readOnce;
  std::string readError;  // set when the photo cannot be read
  std::vector<Json> results;
  std::atomic<std::size_t> remaining{0};
  bool done = false;  // guarded by the batch mutex
};

// Run one check on the photo; {"error": ...} when it fails.
Json runOneCheck(const BatchCheck& check, Photo& photo, const BatchOptions& options, std::mutex* serialLock) {
  try {
    std::unique_lock<std::mutex> lock;
    if (serialLock != nullptr) lock = std::unique_lock<std::mutex>(*serialLock);
    return check.onPhoto(photo, options);
  } catch (const cv::Exception& e) {
    return Json::object().set("error", "OpenCV: " + e.err);
  } catch (const std::exception& e) {
    return Json::object().set("error", e.what());
  }
}

Json photoLine(const PhotoState& state, const std::string& path) {
  Json line = Json::object().set("path", path);
  if (!state.readError.empty()) return line.set("error", state.readError);
  const auto& checks = batchChecks();
  for (std::size_t j = 0; j < checks.size(); ++j)
    if (!state.results[j].isNull()) line.set(checks[j].key, state.results[j]);
  return line;
}

class Progress {
 public:
  explicit Progress(std::size_t total) : total_(total), enabled_(isatty(STDERR_FILENO) == 1), start_(clock::now()) {}
  void update(std::size_t done) {
    if (!enabled_) return;
    const double seconds = std::chrono::duration<double>(clock::now() - start_).count();
    const double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0;
    const double left = rate > 0 ? static_cast<double>(total_ - done) / rate : 0;
    std::fprintf(stderr, "\r%zu/%zu photos, %.2f photos/s, %.0f s left   ", done, total_, rate, left);
    if (done == total_) std::fprintf(stderr, "\n");
    std::fflush(stderr);
  }

 private:
  using clock = std::chrono::steady_clock;
  std::size_t total_;
  bool enabled_;
  clock::time_point start_;
};

int runCheck(const Args& args) {
  BatchOptions options;
  if (const auto mark = args.value("mark")) {
    if (mark->empty()) throw UsageError("--mark needs a file");
    options.watermark = *mark;
  }
  if (const auto dir = args.value("cutout")) {
    if (dir->empty()) throw UsageError("--cutout needs a folder");
    options.cutoutDir = *dir;
  }
#ifdef PHOTOLINE_HAS_RuleBook
  std::optional<verdict::Profile> profile;
  if (const auto name = args.value("profile")) {
    profile = loadProfileOption(*name);
    applyProfileOptions(*profile, options);
  }
  bool allPass = true;
#endif
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  const int jobs = args.intValue("jobs", static_cast<int>(cores));
  if (jobs < 1) throw UsageError("--jobs must be at least 1");

  const std::vector<std::string> photos = expandInputs(args.positional);
  const std::size_t total = photos.size();
  const auto& checks = batchChecks();
  // Every serial check has its own lock, made before any thread starts.
  std::vector<std::unique_ptr<std::mutex>> serialLocks(checks.size());
  for (std::size_t j = 0; j < checks.size(); ++j)
    if (checks[j].serial) serialLocks[j] = std::make_unique<std::mutex>();

  const std::size_t tasksPerPhoto = std::max<std::size_t>(checks.size(), 1);
  std::vector<std::unique_ptr<PhotoState>> states(total);
  for (std::size_t i = 0; i < total; ++i) {
    states[i] = std::make_unique<PhotoState>();
    states[i]->photo = std::make_unique<Photo>(photos[i], i);
    states[i]->results.resize(checks.size());
    states[i]->remaining = tasksPerPhoto;
  }

  std::mutex mutex;
  std::condition_variable ready;
  std::atomic<std::size_t> next{0};
  const std::size_t taskCount = total * tasksPerPhoto;
  auto worker = [&] {
    for (;;) {
      const std::size_t task = next.fetch_add(1);
      if (task >= taskCount) return;
      PhotoState& state = *states[task / tasksPerPhoto];
      const std::size_t j = task % tasksPerPhoto;
      std::call_once(state.readOnce, [&] {
        try {
          state.photo->color();
        } catch (const std::exception& e) {
          state.readError = e.what();
          if (state.readError.empty()) state.readError = "cannot read image";
        }
      });
      if (state.readError.empty() && j < checks.size())
        state.results[j] = runOneCheck(checks[j], *state.photo, options, serialLocks[j].get());
      if (state.remaining.fetch_sub(1) == 1) {
        state.photo.reset();  // the last check of this photo: drop its images
        {
          const std::lock_guard<std::mutex> lock(mutex);
          state.done = true;
        }
        ready.notify_all();
      }
    }
  };
  const std::size_t threadCount = std::min<std::size_t>(static_cast<std::size_t>(jobs), std::max<std::size_t>(taskCount, 1));
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < threadCount; ++t) threads.emplace_back(worker);

  // Write lines in input order as soon as each one and all before it are done.
  Progress progress(total);
  bool allRead = true;
  for (std::size_t i = 0; i < total; ++i) {
    {
      std::unique_lock<std::mutex> lock(mutex);
      ready.wait(lock, [&] { return states[i]->done; });
    }
    allRead = allRead && states[i]->readError.empty();
    Json line = photoLine(*states[i], photos[i]);
#ifdef PHOTOLINE_HAS_RuleBook
    if (profile) allPass = addVerdict(line, *profile) && allPass;
#endif
    emit(line);
    states[i].reset();
    progress.update(i + 1);
  }
  for (auto& t : threads) t.join();
  if (!allRead) return kExitInputError;
#ifdef PHOTOLINE_HAS_RuleBook
  if (!allPass) return kExitRulesFailed;
#endif
  return kExitOk;
}

}  // namespace

namespace {
bool looksLikeImage(const std::filesystem::path& p) {
  static const char* const kExtensions[] = {".jpg", ".jpeg", ".jpe", ".png", ".bmp", ".dib", ".tif", ".tiff",
                                            ".webp", ".pbm", ".pgm", ".ppm", ".pnm", ".sr", ".ras", ".exr",
                                            ".hdr", ".pic", ".jp2"};
  std::string ext = p.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  for (const char* e : kExtensions)
    if (ext == e) return true;
  return false;
}

}  // namespace

// Photos named on the command line; a folder stands for the image files in it, by name.
std::vector<std::string> expandInputs(const std::vector<std::string>& inputs) {
  std::vector<std::string> photos;
  for (const auto& in : inputs) {
    std::error_code ec;
    if (std::filesystem::is_directory(in, ec)) {
      std::vector<std::string> found;
      for (const auto& entry : std::filesystem::directory_iterator(in, ec)) {
        std::error_code fec;
        if (entry.is_regular_file(fec) && looksLikeImage(entry.path())) found.push_back(entry.path().string());
      }
      std::sort(found.begin(), found.end());
      photos.insert(photos.end(), found.begin(), found.end());
    } else {
      photos.push_back(in);
    }
  }
  return photos;
}

Command checkCommand() {
  return {"check",
          "PHOTO|FOLDER... [--jobs N] [--mark WATERMARK] [--cutout OUTDIR] [--profile NAME|FILE]",
          "every single-photo check on each photo, one JSON line per photo in order",
          {{"jobs", true}, {"mark", true}, {"cutout", true}, {"profile", true}},
          1,
          -1,
          runCheck};
}

}  // namespace photoline::cli
