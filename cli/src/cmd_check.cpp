// photoline check: every single-photo check on many photos, one JSON line per
// photo in the order given, photos checked in parallel (common/batch schedules
// the decodes and the checks).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <thread>
#include <unistd.h>

#include <opencv2/core.hpp>

#include "cli.h"
#include "check_line.h"
#include "commands.h"
#include "common/batch.h"

namespace photoline::cli {
namespace {

// Run one check on the photo; {"error": ...} when it fails.
Json runOneCheck(const BatchCheck& check, Photo& photo, const BatchOptions& options) {
  try {
    return check.onPhoto(photo, options);
  } catch (const cv::Exception& e) {
    return Json::object().set("error", "OpenCV: " + e.err);
  } catch (const std::exception& e) {
    return Json::object().set("error", e.what());
  }
}

// The line of a photo: its path, then every check that gave a value, in order.
Json photoLine(const std::string& path, const std::string& readError, const std::vector<Json>& results) {
  Json line = Json::object().set("path", path);
  if (!readError.empty()) return line.set("error", readError);
  const auto& checks = batchChecks();
  for (std::size_t j = 0; j < checks.size(); ++j)
    if (!results[j].isNull()) line.set(checks[j].key, results[j]);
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
#ifdef PHOTOLINE_HAS_BatchReport
  const std::string reportDir = args.value("report").value_or("");
  if (args.value("report") && reportDir.empty()) throw UsageError("--report needs a folder");
  std::vector<nlohmann::ordered_json> reportLines;
#endif
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  const int jobs = args.intValue("jobs", static_cast<int>(cores));
  if (jobs < 1) throw UsageError("--jobs must be at least 1");

  if (!options.watermark.empty()) {
    // One decode of the watermark for the whole batch; an unreadable one is
    // reported under every photo's "watermark" key.
    options.mark = std::make_shared<Photo>(options.watermark);
    try {
      options.mark->color();
    } catch (const std::exception&) {
    }
  }

  const std::vector<std::string> photos = expandInputs(args.positional);
  const std::size_t total = photos.size();
  const auto& checks = batchChecks();

  // Per photo: its decoded forms while its checks run, its read error and results.
  struct PhotoState {
    std::unique_ptr<Photo> photo;
    std::string readError;
    std::vector<Json> results;
  };
  std::vector<PhotoState> states(total);
  for (std::size_t i = 0; i < total; ++i) {
    states[i].photo = std::make_unique<Photo>(photos[i], i);
    states[i].results.resize(checks.size());
  }

  BatchPlan plan;
  plan.items = total;
  plan.jobs = static_cast<unsigned>(jobs);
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
    state.results[j] = runOneCheck(checks[j], *state.photo, options);
  };
  plan.release = [&](std::size_t i) { states[i].photo.reset(); };

  // Write lines in input order as soon as each one and all before it are done.
  Progress progress(total);
  bool allRead = true;
  std::size_t written = 0;
  plan.deliver = [&](std::size_t i, bool) {
    PhotoState& state = states[i];
    allRead = allRead && state.readError.empty();
    Json line = photoLine(photos[i], state.readError, state.results);
#ifdef PHOTOLINE_HAS_RuleBook
    if (profile) allPass = addVerdict(line, *profile) && allPass;
#endif
#ifdef PHOTOLINE_HAS_BatchReport
    if (!reportDir.empty()) reportLines.push_back(line.toLibrary());
#endif
    emit(line);
    state = PhotoState();
    progress.update(++written);
  };
  runBatch(plan);
#ifdef PHOTOLINE_HAS_BatchReport
  if (!reportDir.empty() && !writeCheckReport(reportLines, reportDir)) return kExitInputError;
#endif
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
          "PHOTO|FOLDER... [--jobs N] [--mark WATERMARK] [--cutout OUTDIR] [--profile NAME|FILE] [--report DIR]",
          "every single-photo check on each photo, one JSON line per photo in order",
          {{"jobs", true}, {"mark", true}, {"cutout", true}, {"profile", true}, {"report", true}},
          1,
          -1,
          runCheck};
}

}  // namespace photoline::cli
