#pragma once
// What the photoline commands that read photos share: reading photos, their
// layouts, the batch's options and writing images (command.h has the rest).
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

#include "command.h"
#include "reasons.h"

namespace photoline::cli {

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

template <Json (*PhotoJson)(Photo&)>
Json photoCheck(Photo& photo, const BatchOptions&) {
  return PhotoJson(photo);
}

}  // namespace photoline::cli
