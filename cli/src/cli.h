#pragma once
// What every photoline command shares: its table entry, argument parsing,
// reading photos, and writing one JSON line per input.
#include <array>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "json.h"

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
};

struct Args {
  std::vector<std::string> positional;
  std::map<std::string, std::string> values;  // options given with a value
  std::vector<std::string> flags;             // options given without one

  bool flag(const std::string& name) const;
  std::optional<std::string> value(const std::string& name) const;
  // Integer option (UsageError when it is not a whole number).
  int intValue(const std::string& name, int fallback) const;
};

struct Command {
  const char* name;
  const char* usage;    // arguments after the command name
  const char* summary;  // one line for the command list
  std::vector<OptionSpec> options;
  int minPositional = 0;
  int maxPositional = 0;  // -1: any number
  int (*run)(const Args& args) = nullptr;  // returns the exit code
};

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

 private:
  struct Decoded {
    std::once_flag once;
    cv::Mat image;
    std::string error;
  };
  const cv::Mat& decode(Decoded& form, int flags);
  std::string path_;
  std::size_t index_ = 0;
  Decoded color_, unchanged_;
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

// Read an image with OpenCV; InputError naming the path when it cannot be read.
cv::Mat readImage(const std::string& path, int flags);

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
template <Json (*PhotoJson)(Photo&)>
int runPhotoCommand(const Args& args) {
  Photo photo(args.positional[0]);
  emit(PhotoJson(photo));
  return kExitOk;
}

template <Json (*PhotoJson)(Photo&)>
Json photoCheck(Photo& photo, const BatchOptions&) {
  return PhotoJson(photo);
}

}  // namespace photoline::cli
