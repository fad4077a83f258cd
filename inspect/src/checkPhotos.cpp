// A batch of photos and each photo's line: common/batch schedules the decodes
// and the checks.
#include "inspect.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>

#include <opencv2/core/utility.hpp>

#include "common/batch.h"

namespace photoline::inspect {
namespace {

// The line of a photo: its path, then every check that gave a value, in order.
Json photoLine(const std::string& path, const std::string& readError, const std::vector<Json>& results) {
  Json line = Json{{"path", path}};
  if (!readError.empty()) {
    line["error"] = readError;
    return line;
  }
  const auto& checks = batchChecks();
  for (std::size_t j = 0; j < checks.size(); ++j)
    if (!results[j].is_null()) line[checks[j].key] = results[j];
  return line;
}

// One lock per check that keeps module-wide state, for the whole process.
std::mutex* processLock(std::size_t check) {
  static const std::vector<std::unique_ptr<std::mutex>> locks = [] {
    const auto& checks = batchChecks();
    std::vector<std::unique_ptr<std::mutex>> made(checks.size());
    for (std::size_t j = 0; j < checks.size(); ++j)
      if (checks[j].serial) made[j] = std::make_unique<std::mutex>();
    return made;
  }();
  return locks[check].get();
}

// While any batch runs, OpenCV runs each call on the thread that makes it: the
// batch's parallelism is its jobs (photos and checks side by side), so --jobs N
// keeps N cores busy instead of N workers each fanning out over every core.
// The setting is process-wide: the first batch to start saves it, the last one
// to end puts it back. Results do not depend on it.
std::mutex gBatchesMutex;
int gBatchesRunning = 0;     // batches of this process under way
int gOpenCvThreadsSaved = 0;  // OpenCV's setting before the first of them

class OneThreadPerJob {
 public:
  OneThreadPerJob() {
    const std::lock_guard<std::mutex> lock(gBatchesMutex);
    if (gBatchesRunning++ == 0) {
      gOpenCvThreadsSaved = cv::getNumThreads();
      cv::setNumThreads(1);
    }
  }
  ~OneThreadPerJob() {
    const std::lock_guard<std::mutex> lock(gBatchesMutex);
    if (--gBatchesRunning == 0) cv::setNumThreads(gOpenCvThreadsSaved);
  }
  OneThreadPerJob(const OneThreadPerJob&) = delete;
  OneThreadPerJob& operator=(const OneThreadPerJob&) = delete;
};

using LineMaker = std::function<Json(const std::string& path, std::size_t index, const BatchOptions& options)>;

// Every photo's line from makeLine, `jobs` at a time.
void linesFromElsewhere(const std::vector<std::string>& photos, const CheckBatch& batch, const LineMaker& makeLine,
                        const std::function<void(std::size_t index, Json& line, bool unreadable)>& deliver) {
  std::vector<Json> lines(photos.size());
  BatchPlan plan;
  plan.items = photos.size();
  plan.jobs = std::max(1u, batch.jobs);
  plan.steps = 1;
  plan.checks.push_back(BatchCheckPlan{});
  plan.prepare = [&](std::size_t, std::size_t) { return !(batch.stop && batch.stop()); };
  plan.run = [&](std::size_t i, std::size_t) {
    try {
      lines[i] = makeLine(photos[i], batch.firstIndex + i, batch.options);
    } catch (const std::exception& e) {
      lines[i] = Json{{"path", photos[i]}, {"error", e.what()}};
    }
  };
  plan.release = [](std::size_t) {};
  plan.deliver = [&](std::size_t i, bool) {
    Json line = lines[i].is_null() ? Json{{"path", photos[i]}} : std::move(lines[i]);
    const bool unreadable = line.is_object() && line.contains("error");
    deliver(i, line, unreadable);
    lines[i] = Json();
  };
  const OneThreadPerJob oneThreadPerJob;
  runBatch(plan);
}

}  // namespace

void loadWatermark(BatchOptions& options) {
  if (options.watermark.empty() || options.mark) return;
  options.mark = std::make_shared<Photo>(options.watermark);
  try {
    options.mark->color();
  } catch (const std::exception&) {
  }
}

namespace {

// Every photo's line made in this process: the decodes and checks of the
// batch's photos side by side on its jobs.
void checkHere(const std::vector<std::string>& photos, const CheckBatch& batch,
               const std::function<void(std::size_t index, Json& line, bool unreadable)>& deliver) {
  const auto& checks = batchChecks();
  // Per photo: its decoded forms while its checks run, its read error and results.
  struct PhotoState {
    std::unique_ptr<Photo> photo;
    std::string readError;
    std::vector<Json> results;
  };
  std::vector<PhotoState> states(photos.size());
  for (std::size_t i = 0; i < photos.size(); ++i) {
    states[i].photo = std::make_unique<Photo>(photos[i], batch.firstIndex + i);
    states[i].results.resize(checks.size());
  }

  BatchPlan plan;
  plan.items = photos.size();
  plan.jobs = std::max(1u, batch.jobs);
  // Step 0 reads the photo in colour (the gate: an unreadable photo gets only
  // an error); step 1 reads it unchanged for the checks that need that form.
  plan.steps = 1;
  for (const BatchCheck& check : checks) {
    BatchCheckPlan c;
    c.serial = check.serial;
    if (check.form == PhotoForm::kUnchanged) c.needs = plan.steps = 2;
    plan.checks.push_back(c);
  }
  plan.prepare = [&](std::size_t i, std::size_t step) {
    PhotoState& state = states[i];
    if (step == 0) {
      if (batch.stop && batch.stop()) return false;
      try {
        state.photo->color();
      } catch (const std::exception& e) {
        state.readError = e.what();
        if (state.readError.empty()) state.readError = "cannot read image";
        return false;
      }
      return true;
    }
    try {
      state.photo->unchanged();  // an error stays with the photo for the checks that ask
    } catch (const std::exception&) {
    }
    return true;
  };
  plan.run = [&](std::size_t i, std::size_t j) {
    PhotoState& state = states[i];
    std::unique_lock<std::mutex> lock;
    if (std::mutex* m = processLock(j)) lock = std::unique_lock<std::mutex>(*m);
    state.results[j] = checkOnPhoto(checks[j], *state.photo, batch.options);
  };
  plan.release = [&](std::size_t i) { states[i].photo.reset(); };
  plan.deliver = [&](std::size_t i, bool) {
    PhotoState& state = states[i];
    Json line = photoLine(photos[i], state.readError, state.results);
    deliver(i, line, !state.readError.empty());
    state = PhotoState();
  };
  const OneThreadPerJob oneThreadPerJob;
  runBatch(plan);
}

// The photo's line made in this process.
Json lineHere(const std::string& path, std::size_t index, const BatchOptions& options) {
  CheckBatch batch;
  batch.options = options;
  batch.firstIndex = index;
  loadWatermark(batch.options);
  Json result;
  checkHere({path}, batch, [&](std::size_t, Json& line, bool) { result = std::move(line); });
  return result;
}

}  // namespace

Json lineOnThisThread(const std::string& path, std::size_t index, const BatchOptions& options) {
  BatchOptions own = options;
  loadWatermark(own);
  const auto& checks = batchChecks();
  Photo photo(path, index);
  // The gate: an unreadable photo gets only its error.
  std::string readError;
  try {
    photo.color();
  } catch (const std::exception& e) {
    readError = e.what();
    if (readError.empty()) readError = "cannot read image";
  }
  std::vector<Json> results(checks.size());
  if (readError.empty()) {
    if (std::any_of(checks.begin(), checks.end(), [](const BatchCheck& c) { return c.form == PhotoForm::kUnchanged; })) {
      try {
        photo.unchanged();  // an error stays with the photo for the checks that ask
      } catch (const std::exception&) {
      }
    }
    for (std::size_t j = 0; j < checks.size(); ++j) results[j] = checkOnPhoto(checks[j], photo, own);
  }
  return photoLine(path, readError, results);
}

namespace {

// The photo's line from a worker process, or made here when none can be had.
Json isolatedLine(const std::string& path, std::size_t index, const BatchOptions& options) {
  if (std::optional<Json> line = lineFromWorker(path, index, options)) return std::move(*line);
  return lineHere(path, index, options);
}

}  // namespace

void checkPhotos(const std::vector<std::string>& photos, const CheckBatch& batch,
                 const std::function<void(std::size_t index, Json& line, bool unreadable)>& deliver) {
  if (batch.photoLine) return linesFromElsewhere(photos, batch, batch.photoLine, deliver);
  // Each photo's whole line in a worker process: whatever a library does to
  // one photo, the others' lines come.
  if (checkWorkersWanted() && checkWorkersReady()) return linesFromElsewhere(photos, batch, isolatedLine, deliver);
  checkHere(photos, batch, deliver);
}

Json checkLine(const std::string& path, std::size_t index, const BatchOptions& options) {
  if (checkWorkersWanted() && checkWorkersReady()) return isolatedLine(path, index, options);
  return lineHere(path, index, options);
}

}  // namespace photoline::inspect
