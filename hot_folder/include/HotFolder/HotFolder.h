#pragma once
// HotFolder: a watched intake folder for the production line. Photos that
// arrive complete in the intake are checked once each, in order of arrival,
// their lines appended to OUTDIR/checks.jsonl, and the photos filed under
// OUTDIR/passed, failed or unreadable, through crashes and restarts (a
// journal in OUTDIR records each photo's steps).
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "PhotoInspect/PhotoInspect.h"
#include "ReadyFrame/ReadyFrame.h"
#include "photoline/export.h"

namespace photoline::verdict {
struct Profile;
}

namespace photoline::hot_folder {

enum class Outcome { kPassed, kFailed, kUnreadable };

// What the check of one photo gives.
struct PhotoResult {
  std::string line;  // the photo's check line: one JSON object, without a line end
  Outcome outcome = Outcome::kUnreadable;
};

// Checks the photo at path (the intake joined with its relative path), in
// place of the check pipeline. Called on worker threads, several at once when
// jobs > 1.
using CheckPhoto = std::function<PhotoResult(const std::string& path)>;

// The pipeline's check of one photo: the line photoline check gives it with
// these options (and the profile's verdict when one is given). Unreadable
// when the line holds an "error"; with a profile, passed or failed by its
// verdict; without one, failed when some check gave {"error": ...}.
PHOTOLINE_API PhotoResult checkPhoto(const std::string& path, const inspect::BatchOptions& options,
                                     const verdict::Profile* profile);

// What a status line shows.
struct WatchStatus {
  std::size_t waiting = 0;     // found in the intake, not yet taken
  std::size_t inProgress = 0;  // taken, not yet filed
  std::size_t doneToday = 0;   // filed since local midnight (this OUTDIR, restarts included)
  std::size_t failedToday = 0;  // of those, filed as failed or unreadable
  bool paused = false;         // no new photos are taken (pauseReason says why)
  std::string pauseReason;
};

struct WatchOptions {
  std::string intake;          // INTAKE
  std::string outDir;          // OUTDIR (made when missing)
  bool recursive = false;      // photos in subfolders too, filed under their relative path
  bool keep = false;           // copy the photos into OUTDIR instead of moving them
  unsigned jobs = 1;           // photos checked at once
  std::size_t queueLimit = 256;  // photos known and waiting at most; more are found again by a rescan
  std::uint64_t minFreeBytes = 64ull << 20;  // below this much free space in OUTDIR no photo is taken
  double reportSeconds = 5;    // the report is rebuilt at most this often while photos arrive
  bool report = false;         // keep OUTDIR/report/ current
  std::optional<prepare::PrepareOptions> prepare;  // make OUTDIR/prepared/<relative path>.jpg of each readable photo
  bool exitWhenIdle = false;   // stop once the intake holds nothing more to take (--once)
  // Each photo's check: checkPhoto with these options (the watermark is
  // decoded once) and this profile, unless `check` is set.
  inspect::BatchOptions checkOptions;
  std::shared_ptr<const verdict::Profile> profile;
  CheckPhoto check;

  // Messages for the log (a photo skipped, a pause, a resume); never null-terminated lines.
  std::function<void(const std::string& message)> say;
  // The status changed (called at most a few times a second).
  std::function<void(const WatchStatus& status)> status;
  // SIGHUP arrived: reopen the log.
  std::function<void()> reopenLog;
  // Asked between steps: true stops the watch as SIGTERM does.
  const std::atomic<bool>* stop = nullptr;
  // A test hook, called after each step of a photo ("taken", "checked",
  // "appended", "moved", "filed") with its relative path.
  std::function<void(const char* step, const std::string& relative)> afterStep;
};

struct WatchSummary {
  bool ok = false;
  std::string error;           // why the watch could not run (ok false)
  std::size_t passed = 0, failed = 0, unreadable = 0;  // photos filed by this run
  std::size_t recovered = 0;   // photos a previous run left half done, finished by this one
  double seconds = 0;
};

// Watch options.intake until SIGTERM or SIGINT (or *options.stop, or with
// exitWhenIdle until nothing is left to take). The signals SIGTERM, SIGINT and
// SIGHUP are blocked in the calling thread while it runs and handled by it.
// Refused (ok false) when another watch holds OUTDIR, when the intake is no
// folder, or when OUTDIR cannot be set up.
PHOTOLINE_API WatchSummary watchFolder(const WatchOptions& options);

// A photo filed in OUTDIR, from its journal.
struct FiledPhoto {
  std::string line;      // its check line
  std::string filedAs;   // where it is now, relative to OUTDIR ("passed/sub/a.jpg")
  Outcome outcome = Outcome::kUnreadable;
  std::int64_t checkedAt = 0;  // Unix time of its check
};

// Every photo checked in OUTDIR so far, in the order checked (empty when
// OUTDIR has no journal).
PHOTOLINE_API std::vector<FiledPhoto> filedPhotos(const std::string& outDir);

}  // namespace photoline::hot_folder
