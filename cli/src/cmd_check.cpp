// photoline check: every single-photo check on many photos, one JSON line per
// photo in the order given, photos checked in parallel.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <unistd.h>

#include <opencv2/core.hpp>

#include "cli.h"
#include "commands.h"

namespace photoline::cli {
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

struct Outcome {
  Json line;
  bool read = false;
};

Outcome checkPhoto(const std::string& path, std::size_t index, const BatchOptions& options,
                   std::map<std::string, std::mutex>& serialLocks) {
  Outcome outcome;
  outcome.line = Json::object().set("path", path);
  Photo photo(path, index);
  try {
    photo.color();
  } catch (const std::exception& e) {
    outcome.line.set("error", e.what());
    return outcome;
  }
  outcome.read = true;
  for (const auto& check : batchChecks()) {
    Json result;
    try {
      std::unique_lock<std::mutex> lock;
      if (check.serial) lock = std::unique_lock<std::mutex>(serialLocks[check.key]);
      result = check.onPhoto(photo, options);
    } catch (const cv::Exception& e) {
      result = Json::object().set("error", "OpenCV: " + e.err);
    } catch (const std::exception& e) {
      result = Json::object().set("error", e.what());
    }
    if (!result.isNull()) outcome.line.set(check.key, std::move(result));
  }
  return outcome;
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
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  const int jobs = args.intValue("jobs", static_cast<int>(cores));
  if (jobs < 1) throw UsageError("--jobs must be at least 1");

  const std::vector<std::string> photos = expandInputs(args.positional);
  const std::size_t total = photos.size();
  std::vector<std::unique_ptr<Outcome>> outcomes(total);
  std::map<std::string, std::mutex> serialLocks;
  for (const auto& check : batchChecks())
    if (check.serial) serialLocks[check.key];  // made up front: the map is only read while threads run

  std::mutex mutex;
  std::condition_variable ready;
  std::atomic<std::size_t> next{0};
  auto worker = [&] {
    for (;;) {
      const std::size_t i = next.fetch_add(1);
      if (i >= total) return;
      auto outcome = std::make_unique<Outcome>(checkPhoto(photos[i], i, options, serialLocks));
      {
        const std::lock_guard<std::mutex> lock(mutex);
        outcomes[i] = std::move(outcome);
      }
      ready.notify_one();
    }
  };
  const std::size_t threadCount = std::min<std::size_t>(static_cast<std::size_t>(jobs), std::max<std::size_t>(total, 1));
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < threadCount; ++t) threads.emplace_back(worker);

  // Write lines in input order as soon as each one and all before it are done.
  Progress progress(total);
  bool allRead = true;
  for (std::size_t i = 0; i < total; ++i) {
    std::unique_ptr<Outcome> outcome;
    {
      std::unique_lock<std::mutex> lock(mutex);
      ready.wait(lock, [&] { return outcomes[i] != nullptr; });
      outcome = std::move(outcomes[i]);
    }
    allRead = allRead && outcome->read;
    emit(outcome->line);
    progress.update(i + 1);
  }
  for (auto& t : threads) t.join();
  return allRead ? kExitOk : kExitInputError;
}

}  // namespace

Command checkCommand() {
  return {"check",
          "PHOTO|FOLDER... [--jobs N] [--mark WATERMARK] [--cutout OUTDIR]",
          "every single-photo check on each photo, one JSON line per photo in order",
          {{"jobs", true}, {"mark", true}, {"cutout", true}},
          1,
          -1,
          runCheck};
}

}  // namespace photoline::cli
