#pragma once
// The check pipeline: every single-photo check of `photoline check`, on one
// photo or on a batch, with the same keys, order and errors for every front
// end (the photoline command, prepare, the Python module and Dask, the hot
// folder). A photo's line is {"path": ..., <one key per check>...}, or
// {"path": ..., "error": why} when the photo cannot be read.
//
// Adding a check key (from any library, without touching this one):
//
//   1. Write the check: a function of the photo and the batch's options that
//      returns the key's value, an object. Return a null Json to leave the key
//      out of the line (as the watermark check does without a watermark);
//      throw to put {"error": what()} under the key (an OpenCV error is said
//      as the photo's layout the check does not take). Read the photo through
//      Photo: each decoded form is read once per photo for all checks.
//        Json shelfJson(inspect::Photo& photo, const inspect::BatchOptions&) {
//          return Json{{"score", shelfScore(photo.color())}};
//        }
//   2. Register it at namespace scope in one of the library's files, with its
//      order key (the keys of a line come by order key, smaller first; each
//      key is used once, a second use aborts at the first batch):
//        inspect::BatchCheck shelfCheck() { return {"shelf", shelfJson}; }
//        const inspect::CheckRegistration kShelfCheck{130, shelfCheck};
//      Mark it serial when the code it calls keeps module-wide state (never
//      two photos at once), and PhotoForm::kUnchanged when it reads the photo
//      as stored (the batch then decodes that form before it runs). A float
//      measurement goes in as floatValue(f) and is named in floatMembers.
//      Keys in use: complexity 10, plainBackground 20, grade 30,
//      backgroundRate 40, bagMargins 50, focus 60, border 70, exposure 80,
//      skin 90, info 100, listing 105, watermark 110, cutout 120.
//   3. Several keys from one measurement: have each key's check ask the photo
//      for the measurement with Photo::shared, which makes it once per photo.
//   4. Link the library into the front ends: list it in PHOTOLINE_LIBRARIES
//      (the top-level CMakeLists.txt) and give its photoline_library call the
//      REGISTERS flag, so a front end that calls none of its functions still
//      loads it, and its registration runs. A key registered after the first
//      batch has started is not seen: the table of checks is made then.
#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include <nlohmann/json.hpp>

#include "common/input_error.h"
#include "photoline/export.h"

namespace photoline::verdict {
struct Profile;
}

namespace photoline::inspect {

// The value of a line and of each of its keys (keys in the order they are set).
using Json = nlohmann::ordered_json;

// ---- A photo and how its checks read it ----------------------------------

// One photo of a batch, read on first use in the ways checks ask for. The
// checks of one photo may run on several threads at once: each form is read
// once, and every caller sees the same image or the same error (InputError
// "cannot read PATH: REASON").
class PHOTOLINE_API Photo {
 public:
  explicit Photo(std::string path, std::size_t index = 0) : path_(std::move(path)), index_(index) {}
  Photo(const Photo&) = delete;
  Photo& operator=(const Photo&) = delete;
  const std::string& path() const { return path_; }
  std::size_t index() const { return index_; }  // position in the batch (0 outside one)
  const cv::Mat& color();      // IMREAD_COLOR
  const cv::Mat& unchanged();  // IMREAD_UNCHANGED
  // The photo as stored, made 8-bit with three or four channels: grey becomes
  // BGR, 16-bit samples are divided by 257. For exports that take only those.
  const cv::Mat& eightBit();
  // "16-bit grey", "8-bit colour with alpha": the layout of the file as stored;
  // "" when it cannot be read that way.
  std::string layout();

  // A value worked out once for this photo and shared by every check that asks
  // for it by name (several keys of a line from one measurement): the first
  // caller makes it, the others wait for it; an exception thrown by make
  // reaches every caller.
  template <typename T>
  const T& shared(const std::string& name, T (*make)(Photo&)) {
    const std::shared_ptr<void> value =
        sharedValue(name, [make](Photo& photo) { return std::shared_ptr<void>(std::make_shared<T>(make(photo))); });
    return *static_cast<const T*>(value.get());
  }

 private:
  struct Decoded {
    std::once_flag once;
    cv::Mat image;
    std::string error;
  };
  struct Shared;
  const cv::Mat& decode(Decoded& form, int flags);
  std::shared_ptr<void> sharedValue(const std::string& name,
                                    const std::function<std::shared_ptr<void>(Photo&)>& make);
  std::string path_;
  std::size_t index_ = 0;
  Decoded color_, unchanged_, eightBit_;
  std::mutex sharedMutex_;
  std::vector<std::shared_ptr<Shared>> shared_;
};

// Read an image with OpenCV; InputError "cannot read PATH: REASON" when it cannot be read.
PHOTOLINE_API cv::Mat readImage(const std::string& path, int flags);
// The layout of the last image readImage gave on this thread ("" before any).
PHOTOLINE_API const std::string& lastReadLayout();

// "8-bit colour", "16-bit grey with alpha", "32-bit float colour".
PHOTOLINE_API std::string layoutOf(const cv::Mat& image);

// The sentence for an OpenCV error that reached the user while `what` ran on
// a photo of this layout: "16-bit grey photos are not supported by border".
PHOTOLINE_API std::string layoutError(const std::string& what, const std::string& layout);

// Run one command or check on a photo; an OpenCV error becomes an InputError
// "PATH: <layoutError>".
PHOTOLINE_API Json onPhoto(const char* what, Photo& photo, const std::function<Json()>& body);

// Make a folder and its parents; InputError naming it when that fails.
PHOTOLINE_API void createFolder(const std::string& dir);

// Write an image file whole (encoded by the path's extension, beside it, then
// renamed into place); InputError "cannot write PATH: reason" when that fails,
// with nothing changed at path.
PHOTOLINE_API void writeImage(const std::string& path, const cv::Mat& image);

// ---- The checks ---------------------------------------------------------

// Options that the batch hands to every check.
struct BatchOptions {
  std::string watermark;  // look for this watermark (the watermark key)
  std::string cutoutDir;  // cut every photo out into <cutoutDir>/<4-digit position>_<name> (the cutout key)
  std::shared_ptr<Photo> mark;  // the watermark, decoded once for the whole batch (loadWatermark)
  // Set by a rule profile: measure the background rate against this colour
  // (R, G, B) with this per-channel tolerance.
  std::optional<std::array<int, 3>> backgroundColor;
  int backgroundTolerance = 0;
  // Set by a rule profile: whether the listing measures leave a soft contact
  // shadow out of the backdrop (unset: allowed).
  std::optional<bool> listingAllowShadow;
};

// The decoded form a check reads: the batch decodes each form once per photo
// before the checks that need it run.
enum class PhotoForm { kColor, kUnchanged };

// One check of a photo's line (see the top of this file).
struct BatchCheck {
  const char* key;
  Json (*onPhoto)(Photo& photo, const BatchOptions& options);
  bool serial = false;  // the code keeps module-wide state: never two threads of the process at once
  PhotoForm form = PhotoForm::kColor;
  // Members of the key's object that are single-precision measurements, set
  // with floatValue (common/json.h) so that they are written as the float's
  // shortest text; exactValues gives their binary value back.
  std::vector<const char*> floatMembers = {};
};

// Registers a check while the program or library starts (an object at namespace scope).
struct PHOTOLINE_API CheckRegistration {
  CheckRegistration(int order, BatchCheck (*make)());
};

// Every registered check, by order key: the keys of a line in order.
PHOTOLINE_API const std::vector<BatchCheck>& batchChecks();
// The registered check with this key; null when there is none.
PHOTOLINE_API const BatchCheck* findCheck(const std::string& key);

// The line as the rule book and the report read it: every single-precision
// measurement at its float's own binary value (0.6000000238418579 where the
// line says 0.6).
PHOTOLINE_API Json exactValues(const Json& line);

// One check on a photo: its object, or {"error": why} when it fails (an
// OpenCV error said as the photo's layout the check does not take).
PHOTOLINE_API Json checkOnPhoto(const BatchCheck& check, Photo& photo, const BatchOptions& options);

// ---- A photo's line and a batch of them --------------------------------

struct CheckBatch {
  BatchOptions options;
  unsigned jobs = 1;           // worker threads
  std::size_t firstIndex = 0;  // position of the first photo in its batch (names its cut-out folder)
  // Asked before each photo is read: true leaves it and the rest unchecked
  // (their lines hold only the path).
  std::function<bool()> stop;
  // When set, each photo's whole line comes from here instead of from the
  // checks run in this process (a worker process, say): called on the batch's
  // threads, `jobs` photos at a time, with the photo's path and its position
  // in the batch (firstIndex counted in). A line with a top-level "error" key
  // counts as an unreadable photo.
  std::function<Json(const std::string& path, std::size_t index, const BatchOptions& options)> photoLine;
};

// Decode the batch's watermark once (options.watermark names it); an
// unreadable one is reported under every photo's "watermark" key.
PHOTOLINE_API void loadWatermark(BatchOptions& options);

// Check every photo; deliver(i, line, unreadable) runs on the calling thread
// in input order as soon as photo i and all before it are done. Each photo's
// whole line (its decode, every check) is made in a worker process
// (photoline-check-worker, kept from one photo to the next): a photo on which
// a library aborts, segfaults, runs out of memory or hangs gets the error
// line "cannot read PATH: the decoder crashed on this photo: SIGABRT" (or
// "cannot check PATH: the KEY check crashed ..."), and the others' lines are
// the bytes they would be in this process. PHOTOLINE_DECODE_IN_PROCESS=1 or
// PHOTOLINE_CHECK_IN_PROCESS=1 makes the lines in this process, as does a
// process whose table of checks is not the worker's. Checks that
// keep module-wide state are never entered by two threads of the process at
// once, also when several batches run side by side. While a batch runs,
// OpenCV runs each call on the thread that makes it (the batch's jobs are its
// parallelism); the setting is put back when the last batch ends.
PHOTOLINE_API void checkPhotos(const std::vector<std::string>& photos, const CheckBatch& batch,
                               const std::function<void(std::size_t index, Json& line, bool unreadable)>& deliver);

// The line of the photo at `path`, at position `index` of its batch (in a
// worker process, as checkPhotos).
PHOTOLINE_API Json checkLine(const std::string& path, std::size_t index, const BatchOptions& options);

// The main() of photoline-check-worker: it loads every check once and forks
// the worker processes the lines are made in.
PHOTOLINE_API int checkWorkerMain(int argc, char** argv);

// ---- The verdict of a rule profile (built with the rule book) ----------

// The check options a profile sets (the background rate's colour and tolerance).
PHOTOLINE_API void applyProfileOptions(const verdict::Profile& profile, BatchOptions& options);
// Add the profile's verdict to a photo's line under "verdict"; true when the photo passes.
PHOTOLINE_API bool addVerdict(Json& line, const verdict::Profile& profile);
// The verdict on a file prepared from the photo at `sourcePath`, added to the
// file's line as addVerdict does. The rules read the file's own line, except
// the product's focus (listing.sharpness), which is measured on the photo it
// was prepared from: a product cut out and laid on exact white gets a crisp
// outline whatever its focus, and no enlarging or sharpening makes a soft
// photo sharp. Without the listing measures (or when the photo cannot be
// measured) it is addVerdict. True when the file passes.
PHOTOLINE_API bool addPreparedVerdict(Json& fileLine, const std::string& sourcePath, const BatchOptions& options,
                                      const verdict::Profile& profile);

// ---- The photos of a batch ---------------------------------------------

struct InputOptions {
  bool recursive = false;  // folders stand for the image files below them, at any depth
  std::string filesFrom;   // a file ("-": standard input) that lists paths, one a line
  bool nulSeparated = false;  // the list is separated by NUL bytes instead of line ends
};

struct GatheredInputs {
  std::vector<std::string> photos;
  // Inputs that gave no photo, said as a sentence ("no images in FOLDER").
  std::vector<std::string> problems;
  // Files a folder walk left out: regular files that are not photos photoline
  // reads (by extension; hidden files are not counted).
  std::vector<std::string> skipped;
};

// Every photo named, in order: a folder stands for its image files by name
// (sorted by path); a path that is not a folder is a photo, whether it exists
// or not (reading it says why it cannot be read). InputError when the list
// file cannot be read.
PHOTOLINE_API GatheredInputs gatherInputs(const std::vector<std::string>& arguments, const InputOptions& options);

// The paths of a list: one a line (a CR before the line end is dropped) or
// NUL-separated; empty entries are skipped.
PHOTOLINE_API std::vector<std::string> splitList(const std::string& text, bool nulSeparated);

// ---- What each check computes, for the commands of the same name --------
// (defined when the library behind the check is built)

// Each is the value of its key, and the output of the command: the photo is
// read in the form its check names.
PHOTOLINE_API Json complexityJson(Photo& photo);
PHOTOLINE_API Json gradeJson(Photo& photo);
PHOTOLINE_API Json focusJson(Photo& photo);
PHOTOLINE_API Json borderJson(Photo& photo);
PHOTOLINE_API Json listingJson(Photo& photo);
// The same with the batch's options (a profile's listing options).
PHOTOLINE_API Json listingJson(Photo& photo, const BatchOptions& options);
PHOTOLINE_API Json exposureJson(Photo& photo);
// The score of one photo; the surround mask goes to *mask when asked for.
PHOTOLINE_API Json plainBackgroundJson(const cv::Mat& image, const std::string& path, cv::Mat* mask);
// One measurement against the colour (R, G, B; default: the frame's most
// frequent colour) with this tolerance, set afresh for the photo: the library
// keeps them process-wide.
PHOTOLINE_API Json backgroundRateJson(const cv::Mat& image, const std::string& path,
                                      const std::optional<std::array<int, 3>>& color, int tolerance);
// margin -1: the library's own default (15). The defaults are the batch's.
constexpr int kBagMarginsDefaultMargin = -1;
constexpr int kBagMarginsDefaultWidth = 500;
PHOTOLINE_API Json bagMarginsJson(const cv::Mat& image, int margin, int width);
// The blobs by the hue/saturation/value rule when hsvRule, else by the combined rule.
PHOTOLINE_API Json skinJson(const cv::Mat& image, bool hsvRule);
// method: the matcher (the library's MATCHING_METHOD).
PHOTOLINE_API Json watermarkJson(const cv::Mat& photo, const cv::Mat& mark, int method);
// The cut-out of one photo into outDir, a folder that exists:
// {"result": 0, "results": [existing result files]}.
PHOTOLINE_API Json cutoutJson(Photo& photo, const std::string& outDir, bool greyPatches, bool borderMode);
// The studio cut-out of one photo into outDir, a folder that exists: studio_<name>
// on white and studio_alpha_<stem>.png when a product is found, and
// {"result": 0, "results", "engine": "studio", "found", "reason", "touchesEdge",
// "quality", "backdrop", "product", "alpha"}. InputError when a file cannot be written.
PHOTOLINE_API Json studioCutoutJson(Photo& photo, const std::string& outDir, bool keepShadow);

}  // namespace photoline::inspect
