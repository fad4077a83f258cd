#pragma once
// What every photoline command shares: its table entry, argument parsing,
// reading photos, and writing one JSON line per input.
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "json.h"
#include "reasons.h"

namespace photoline::cli {

// Exit codes of every command.
constexpr int kExitOk = 0;
constexpr int kExitInputError = 1;
constexpr int kExitUsage = 2;
constexpr int kExitRulesFailed = 3;  // check --profile: some photo failed its rules

// An input that cannot be read or an error reported by a check: exit 1 with {"error": ...}.
struct InputError : std::runtime_error {
  using std::runtime_error::runtime_error;
};
// A malformed command line: exit 2 with the usage on standard error.
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct OptionSpec {
  std::string name;  // without the leading "--"
  bool takesValue = false;
  char shortName = 0;         // one-letter alias (-j for --jobs); 0: none
  const char* valueName = "";  // what the value is, in the usage (N, FILE)
  const char* help = "";       // meaning, default and valid range
};

// One key of a command's JSON output, for the help, the man page and the schema.
// type: "integer", "number", "boolean", "string", "object" or "array", with
// "|null" when the key can be null; an array's items are objects with the
// given fields, or strings when there are none.
struct OutputKey {
  const char* name;
  const char* type;
  const char* meaning;
  std::vector<OutputKey> fields = {};
  bool optional = false;  // present only in some outputs (the meaning says when)
};

struct Args {
  std::vector<std::string> positional;
  std::map<std::string, std::string> values;  // options given with a value
  std::vector<std::string> flags;             // options given without one
  const char* command = "";                   // the command's name

  bool flag(const std::string& name) const;
  std::optional<std::string> value(const std::string& name) const;
  // Whole-number option within min..max: digits with an optional leading '-'
  // and nothing else (no blanks, no '+'); a UsageError giving the range otherwise.
  int intValue(const std::string& name, int fallback, int min, int max) const;
};

struct Command {
  const char* name;
  const char* usage;    // arguments after the command name
  const char* summary;  // one line for the command list
  std::vector<OptionSpec> options;
  int minPositional = 0;
  int maxPositional = 0;  // -1: any number
  int (*run)(const Args& args) = nullptr;  // returns the exit code
  std::vector<OutputKey> keys = {};  // the keys of one output object, in order
  const char* notes = "";            // what the help says beyond options and keys
  const char* example = "";          // one worked example: a command line and what it prints
};

// The whole-number text rule of every option: digits with an optional leading
// '-'; nullopt for anything else (blanks, '+', other characters, overflow).
std::optional<long long> parseWholeNumber(const std::string& text);

// One photo of a batch, read on first use in the two ways commands ask for.
// The checks of one photo may run on several threads at once: each form is
// read once, and every caller sees the same image or the same error.
class Photo {
 public:
  explicit Photo(std::string path, std::size_t index = 0) : path_(std::move(path)), index_(index) {}
  Photo(const Photo&) = delete;
  Photo& operator=(const Photo&) = delete;
  const std::string& path() const { return path_; }
  std::size_t index() const { return index_; }  // position in the batch (0 outside one)
  const cv::Mat& color();      // IMREAD_COLOR; InputError when unreadable
  const cv::Mat& unchanged();  // IMREAD_UNCHANGED; InputError when unreadable
  // The photo as stored, made 8-bit with three or four channels: grey becomes
  // BGR, 16-bit samples are divided by 257. For exports that take only those.
  const cv::Mat& eightBit();
  // "16-bit grey", "8-bit colour with alpha": the layout of the file as stored
  // (as far as it has been read); "" before it is read.
  std::string layout();

 private:
  struct Decoded {
    std::once_flag once;
    cv::Mat image;
    std::string error;
  };
  const cv::Mat& decode(Decoded& form, int flags);
  std::string path_;
  std::size_t index_ = 0;
  Decoded color_, unchanged_, eightBit_;
};

// Options that the batch hands to the per-photo checks.
struct BatchOptions {
  std::string watermark;  // --mark
  std::string cutoutDir;  // --cutout
  std::shared_ptr<Photo> mark;  // the watermark, decoded once for the whole batch
  // Set by a rule profile (check --profile): measure the background rate
  // against this colour (R, G, B) with this per-channel tolerance.
  std::optional<std::array<int, 3>> backgroundColor;
  int backgroundTolerance = 0;
};

// The decoded form a check reads: the batch decodes each form once per photo
// before the checks that need it run.
enum class PhotoForm { kColor, kUnchanged };

// One check of `photoline check`: the same keys as its own command. A check
// that returns a null Json (say, the watermark check without --mark) is left
// out of the photo's line; one that throws gets {"error": ...} under its key.
struct BatchCheck {
  const char* key;
  Json (*onPhoto)(Photo& photo, const BatchOptions& options);
  bool serial = false;  // the export keeps module-wide state: never two threads at once
  PhotoForm form = PhotoForm::kColor;
};

const std::vector<Command>& commandTable();
const std::vector<BatchCheck>& batchChecks();

// One check on a photo: its object, or {"error": why} when it fails (an
// OpenCV error said as the photo's layout the check does not take).
Json checkOnPhoto(const BatchCheck& check, Photo& photo, const BatchOptions& options);

// Read an image with OpenCV; InputError "cannot read PATH: REASON" when it cannot be read.
cv::Mat readImage(const std::string& path, int flags);
// The layout of the last image readImage gave on this thread ("" before any).
const std::string& lastReadLayout();

// "8-bit colour", "16-bit grey with alpha", "32-bit float colour".
std::string layoutOf(const cv::Mat& image);

// The sentence for an OpenCV error that reached the user while `what` ran on
// a photo of this layout: "16-bit grey photos are not supported by border".
std::string layoutError(const std::string& what, const std::string& layout);

// Make a folder and its parents; InputError naming it when that fails.
void createFolder(const std::string& dir);

// Write an image file whole (encoded by the path's extension, beside it, then
// renamed into place); InputError "cannot write PATH: reason" when that fails,
// with nothing changed at path.
void writeImage(const std::string& path, const cv::Mat& image);

// The command's JSON line on the real standard output (thread-safe).
void emit(const Json& value);

// Print the usage of a command to standard error.
void printUsage(const Command& command);

// For a command whose output is one function of its photo and nothing else:
// the command's `run` (the photo named first) and the batch check's `onPhoto`
// both hand the photo to that one function.
// Run one command or check on a photo; an OpenCV error becomes an InputError
// that names the photo's layout.
Json onPhoto(const char* what, Photo& photo, const std::function<Json()>& body);

template <Json (*PhotoJson)(Photo&)>
int runPhotoCommand(const Args& args) {
  Photo photo(args.positional[0]);
  emit(onPhoto(args.command, photo, [&] { return PhotoJson(photo); }));
  return kExitOk;
}

// The output file of a command that writes one: -o/--output OUT, else its last
// input (IN OUT). A UsageError when it is given both ways or not at all.
std::string outputPath(const Args& args, std::size_t inputs);

template <Json (*PhotoJson)(Photo&)>
Json photoCheck(Photo& photo, const BatchOptions&) {
  return PhotoJson(photo);
}

}  // namespace photoline::cli
