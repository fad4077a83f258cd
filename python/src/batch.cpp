// The batch check: the same functions as `photoline check`, one photo at a
// time or many on the C++ batch, with a rule profile's verdict when asked.
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include <pybind11/stl.h>

#include "common/cpus.h"
#include "python.h"

#ifdef PHOTOLINE_HAS_PhotoInspect
#include "PhotoInspect/PhotoInspect.h"
#include "common/json.h"
#ifdef PHOTOLINE_HAS_RuleBook
#include "RuleBook/RuleBook.h"
#endif
#endif

namespace photoline::python {
namespace {

#ifdef PHOTOLINE_HAS_PhotoInspect
using inspect::Json;

// What a check run needs besides the photos: the batch options and the profile.
struct CheckSetup {
  inspect::BatchOptions options;
#ifdef PHOTOLINE_HAS_RuleBook
  // Empty when no profile was asked for; finishLine then adds no verdict.
  std::optional<verdict::Profile> profile;
#endif
};

// Reads Python objects, so it must run while the GIL is held, before a caller releases it. An
// option given as None keeps the default of BatchOptions.
CheckSetup checkSetup(const py::object& mark, const py::object& cutoutDir, const py::object& profile,
                      const py::object& profileText, const py::object& profileOrigin) {
  CheckSetup setup;
  if (!mark.is_none()) setup.options.watermark = pathBytes(mark, "mark");
  if (!cutoutDir.is_none()) setup.options.cutoutDir = pathBytes(cutoutDir, "cutout_dir");
  // Leaving here when no profile is asked for lets a build without RuleBook check photos; there,
  // asking for one ends in the ValueError below.
  if (profile.is_none() && profileText.is_none()) return setup;
#ifdef PHOTOLINE_HAS_RuleBook
  verdict::ProfileLoad load;
  // The profile's own text wins when both it and a name or file are given; the other argument is
  // then not read.
  if (!profileText.is_none()) {
    const std::string origin = profileOrigin.is_none() ? "profile" : py::str(profileOrigin).cast<std::string>();
    load = verdict::parseProfile(py::str(profileText).cast<std::string>(), origin);
  } else {
    load = verdict::loadProfile(pathBytes(profile, "profile"));
  }
  if (!load.ok) throw py::value_error(load.error);
  setup.profile = std::move(load.profile);
  // The profile also changes how the photos are checked, so this has to come before the options
  // are used, not just before the verdict.
  inspect::applyProfileOptions(*setup.profile, setup.options);
#else
  throw py::value_error("this build has no rule profiles");
#endif
  return setup;
}

// The line's text as `photoline check` prints it, with the verdict when a profile is set.
std::string finishLine(Json& line, const CheckSetup& setup) {
#ifdef PHOTOLINE_HAS_RuleBook
  // The verdict goes into the JSON object itself, so it must be added before the line is turned
  // into text.
  if (setup.profile) inspect::addVerdict(line, *setup.profile);
#endif
  return jsonText(line);
}

std::string checkLine(const py::object& path, std::size_t index, const py::object& mark, const py::object& cutoutDir,
                      const py::object& profile, const py::object& profileText, const py::object& profileOrigin) {
  const std::string bytes = pathBytes(path, "path");
  const CheckSetup setup = checkSetup(mark, cutoutDir, profile, profileText, profileOrigin);
  // The path and the options are C++ values by now; the work after this line touches no Python
  // object.
  Release release;
  Json line = inspect::checkLine(bytes, index, setup.options);
  return finishLine(line, setup);
}

// The options of a check run set up once and kept: the profile parsed and the
// watermark decoded, for every group of photos a worker process checks.
class Checker {
 public:
  // The setup is built in the initialiser list, from Python objects, and a bad profile raises
  // there, before the watermark is loaded.
  Checker(const py::object& mark, const py::object& cutoutDir, const py::object& profile,
          const py::object& profileText, const py::object& profileOrigin)
      : setup_(checkSetup(mark, cutoutDir, profile, profileText, profileOrigin)) {
    Release release;
    inspect::loadWatermark(setup_.options);
  }

  // The lines of these photos, the first at position firstIndex of its batch,
  // checked one after another on the calling thread, as the batch does.
  std::vector<std::string> lines(const std::vector<py::object>& paths, std::size_t firstIndex) {
    // All paths are converted first, so one of a wrong type raises before a photo is checked.
    std::vector<std::string> photos;
    for (const auto& p : paths) photos.push_back(pathBytes(p, "paths"));
    std::vector<std::string> out;
    out.reserve(photos.size());
    Release release;
    inspect::CheckBatch batch;
    // Each call copies the kept options into a batch of its own, so setup_ stays as the
    // constructor left it for the next group.
    batch.options = setup_.options;
    batch.firstIndex = firstIndex;
    // The callback appends without a lock because the checks run on the calling thread; the lines
    // come out in the order it is called.
    inspect::checkPhotos(photos, batch, [&](std::size_t, Json& line, bool) { out.push_back(finishLine(line, setup_)); });
    return out;
  }

 private:
  CheckSetup setup_;
};

// The lines of a batch as a Python iterator: the C++ batch runs on a thread
// of its own and hands each line over in input order; closing the iterator
// early leaves the photos not yet started unchecked.
class LineStream {
 public:
  // The initialiser list takes photos.size() before the body moves the vector into the thread's
  // lambda; read later, the count would be that of a moved-from vector.
  LineStream(std::vector<std::string> photos, CheckSetup setup, unsigned jobs)
      : setup_(std::move(setup)), total_(photos.size()) {
    // Done before the thread starts, because from then on the batch reads setup_ from another
    // thread.
    inspect::loadWatermark(setup_.options);
    // The lambda keeps a pointer to this object, so the object must stay where it is until the
    // thread is joined; the deleted copy operations and the unique_ptr in checkLines see to that.
    runner_ = std::thread([this, photos = std::move(photos), jobs] {
      inspect::CheckBatch batch;
      batch.options = setup_.options;
      batch.jobs = jobs;
      batch.stop = [this] { return stopped_.load(); };
      inspect::checkPhotos(photos, batch, [this](std::size_t, Json& line, bool) {
        // After a stop next() hands out no more lines, so the work of building the text is saved
        // and an empty string takes its place.
        std::string text = stopped_ ? std::string() : finishLine(line, setup_);
        {
          // The text is built before the lock is taken, so next() is held up for no longer than a
          // push.
          const std::lock_guard<std::mutex> lock(mutex_);
          lines_.push_back(std::move(text));
        }
        ready_.notify_one();
      });
    });
  }
  // Destroying a std::thread that is still joinable ends the process, so the runner has to be
  // joined first.
  ~LineStream() { close(); }
  LineStream(const LineStream&) = delete;
  LineStream& operator=(const LineStream&) = delete;

  std::string next() {
    std::string line;
    bool ended = false;
    {
      // Released before mutex_ is locked and taken back after it is unlocked, since locals are
      // destroyed in reverse order. This thread thus never waits for the GIL while it holds
      // mutex_, and other Python threads run during the wait.
      py::gil_scoped_release release;
      std::unique_lock<std::mutex> lock(mutex_);
      // Comparing handed_ with total_ also covers an empty batch: 0 equals 0, so the first call
      // ends at once instead of waiting for a line.
      ready_.wait(lock, [this] { return !lines_.empty() || handed_ == total_ || stopped_; });
      // A stop ends the iteration even when finished lines are still queued; they are dropped.
      if (handed_ == total_ || stopped_ || lines_.empty()) {
        ended = true;
      } else {
        line = std::move(lines_.front());
        lines_.pop_front();
        ++handed_;
      }
    }
    flushDiagnostics();
    if (ended) {
      // Joins the runner before Python sees the end. It also sets stopped_, so a further call of
      // next() ends the same way.
      close();
      throw py::stop_iteration();
    }
    return line;
  }

  void close() {
    // Must come before the join: the batch asks for this flag through its stop function, and
    // without it the join would last until the whole batch is done.
    stopped_ = true;
    ready_.notify_all();
    // Once joined, the runner is no longer joinable, so the destructor may call close() again
    // after next() or Python has done so.
    if (runner_.joinable()) {
      {
        // The join waits for photos already being checked, which can take a while; other Python
        // threads go on meanwhile.
        py::gil_scoped_release release;
        runner_.join();
      }
      flushDiagnostics();
    }
  }

 private:
  // What the batch's libraries print, collected while the batch lives (first
  // member: it ends after the runner has been joined).
  DiagnosticsCapture capture_;
  CheckSetup setup_;
  // handed_ counts the lines given to Python and is changed under mutex_; total_ is fixed before
  // the thread starts.
  std::size_t total_ = 0, handed_ = 0;
  // Atomic because the batch reads it without taking mutex_.
  std::atomic<bool> stopped_{false};
  std::mutex mutex_;
  std::condition_variable ready_;
  // Finished lines not yet fetched. Nothing here limits the queue, so with a slow reader it can
  // grow to one line per photo.
  std::deque<std::string> lines_;
  std::thread runner_;
};

std::unique_ptr<LineStream> checkLines(const std::vector<py::object>& paths, const py::object& jobs,
                                       const py::object& mark, const py::object& cutoutDir, const py::object& profile,
                                       const py::object& profileText, const py::object& profileOrigin) {
  std::vector<std::string> photos;
  for (const auto& p : paths) photos.push_back(pathBytes(p, "paths"));
  unsigned threads = photoline::usableCpus();
  if (!jobs.is_none()) {
    // Read as a signed number first, so that -1 meets the range check below instead of turning
    // into a huge unsigned count.
    const long j = jobs.cast<long>();
    if (j < 1 || j > 1024) throw py::value_error("jobs must be 1..1024");
    threads = static_cast<unsigned>(j);
  }
  // checkSetup runs before the LineStream is constructed, so a profile that cannot be used raises
  // with no thread started.
  return std::make_unique<LineStream>(std::move(photos), checkSetup(mark, cutoutDir, profile, profileText,
                                                                    profileOrigin), threads);
}
#endif

}  // namespace

void bindBatch(py::module_& m) {
#ifdef PHOTOLINE_HAS_PhotoInspect
  using py::arg;
  m.def("check_line", &checkLine, arg("path"), py::kw_only(), arg("index") = 0, arg("mark") = py::none(),
        arg("cutout_dir") = py::none(), arg("profile") = py::none(), arg("profile_text") = py::none(),
        arg("profile_origin") = py::none(),
        "The JSON text of one `photoline check` line for the photo at `path`, at position `index`\n"
        "of its batch (which names its cut-out folder under cutout_dir). profile: a built-in profile's\n"
        "name or a profile file; profile_text: a profile's JSON itself (profile_origin names it in errors).\n"
        "ValueError for a profile that cannot be used.");
  py::class_<Checker>(m, "_Checker")
      .def(py::init<const py::object&, const py::object&, const py::object&, const py::object&, const py::object&>(),
           py::kw_only(), arg("mark") = py::none(), arg("cutout_dir") = py::none(), arg("profile") = py::none(),
           arg("profile_text") = py::none(), arg("profile_origin") = py::none())
      .def("lines", &Checker::lines, arg("paths"), arg("first_index") = 0,
           "The JSON text of each photo's `photoline check` line, the first at position first_index.");
  // __iter__ returns the stream itself; pybind11 finds the Python object already registered for
  // it, so the class needs no copy. A stream can therefore be walked through once.
  py::class_<LineStream>(m, "_LineStream")
      .def("__iter__", [](LineStream& s) -> LineStream& { return s; })
      .def("__next__", &LineStream::next)
      .def("close", &LineStream::close);
  m.def("check_lines", &checkLines, arg("paths"), py::kw_only(), arg("jobs") = py::none(), arg("mark") = py::none(),
        arg("cutout_dir") = py::none(), arg("profile") = py::none(), arg("profile_text") = py::none(),
        arg("profile_origin") = py::none(),
        "The JSON text of every photo's `photoline check` line, in order, from the C++ batch on `jobs`\n"
        "threads (default: the number of cores).");
  m.def(
      "_gather_inputs",
      [](const std::vector<py::object>& inputs, bool recursive, const py::object& filesFrom, bool nul) {
        std::vector<std::string> bytes;
        for (const auto& in : inputs) bytes.push_back(pathBytes(in, "inputs"));
        inspect::InputOptions options;
        options.recursive = recursive;
        options.nulSeparated = nul;
        if (!filesFrom.is_none()) options.filesFrom = pathBytes(filesFrom, "files_from");
        inspect::GatheredInputs gathered;
        // Carries the message out of the block that runs without the GIL, since the Python error
        // can be set only once the GIL is held again. Left to pybind11, the exception would not
        // become an OSError.
        std::string failure;
        {
          py::gil_scoped_release release;
          try {
            gathered = inspect::gatherInputs(bytes, options);
          } catch (const std::exception& e) {
            failure = e.what();
          }
        }
        if (!failure.empty()) {
          PyErr_SetObject(PyExc_OSError, py::str(failure).ptr());
          throw py::error_already_set();
        }
        py::list photos, problems, skipped;
        // Paths go back through os.fsdecode, so a name that is not valid in the file system's
        // encoding still reaches Python and can be passed in again.
        for (const auto& p : gathered.photos) photos.append(pathObject(p));
        for (const auto& p : gathered.problems) problems.append(pathObject(p));  // they name paths
        for (const auto& p : gathered.skipped) skipped.append(pathObject(p));
        return py::make_tuple(photos, problems, skipped);
      },
      arg("inputs"), arg("recursive") = false, arg("files_from") = py::none(), arg("null") = false,
      "The inputs of a batch command as `photoline check` gathers them: (photos, problems, skipped).\n"
      "files_from: a list file ('-': standard input), one path a line, or NUL-separated with null.\n"
      "OSError when the list cannot be read.");
  m.def(
      "expand_inputs",
      [](const std::vector<py::object>& inputs, bool recursive) {
        std::vector<std::string> bytes;
        for (const auto& in : inputs) bytes.push_back(pathBytes(in, "inputs"));
        inspect::GatheredInputs gathered;
        {
          py::gil_scoped_release release;
          inspect::InputOptions options;
          options.recursive = recursive;
          gathered = inspect::gatherInputs(bytes, options);
        }
        // Unlike _gather_inputs, which returns the problems, this raises on the first sign of one
        // and gives no photos, even when other inputs had some. Skipped files are not reported.
        if (!gathered.problems.empty()) {
          std::string text;
          // Puts the separator before each entry but the first: two problems a and b give "a; b".
          for (const auto& p : gathered.problems) text += (text.empty() ? "" : "; ") + p;
          throw py::value_error(text);
        }
        py::list out;
        for (const auto& p : gathered.photos) out.append(pathObject(p));
        return out;
      },
      arg("inputs"), arg("recursive") = false,
      "The photos `photoline check` takes from these arguments, in its order: a folder stands for\n"
      "the image files in it (and below it with recursive=True), by name. ValueError naming the inputs\n"
      "that give no photo (a folder without images).");
#else
  (void)m;
#endif
}

}  // namespace photoline::python
