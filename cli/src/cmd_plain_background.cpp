// photoline plain-background: how much of a photo one plain background colour
// covers, with its mask; --legacy scores it by the older region merging.
#ifdef PHOTOLINE_HAS_FlatSurround
#include <string>

#include <opencv2/imgcodecs.hpp>

#include "FlatSurround/FlatSurround.h"
#include "cli.h"
#include "commands.h"
#include "common/paths.h"

namespace photoline::cli {
namespace {

constexpr int kDefaultLegacyTolerance = 10;

// The score of one photo; the surround mask goes to *mask when asked for.
Json plainBackgroundJson(const cv::Mat& image, const std::string& path, cv::Mat* mask) {
  std::wstring widePath = widenPath(path);
  cv::Mat surround;
  const int score = checkFlatSurround(image, widePath.data(), 0, surround);
  if (mask != nullptr) *mask = surround;
  return Json::object().set("score", score);
}

Json legacyPlainBackgroundJson(const cv::Mat& image, const std::string& path, int tolerance) {
  std::wstring widePath = widenPath(path);
  return Json::object().set("score", checkFlatSurround_old(image, widePath.data(), tolerance));
}

void writeMask(const cv::Mat& mask, const std::string& out) {
  // -1: a photo layout the check refuses, so there is no mask to write.
  if (mask.empty()) throw InputError("no background mask: unsupported image layout");
  writeImage(out, mask);
}

int runPlainBackground(const Args& args) {
  const auto maskPath = args.value("mask");
  const bool legacy = args.flag("legacy");
  if (legacy && maskPath) throw UsageError("--mask is not available with --legacy");
  if (!legacy && args.value("tolerance")) throw UsageError("--tolerance needs --legacy");
  if (maskPath && maskPath->empty()) throw UsageError("--mask needs a file");

  // Unchanged, so that one- and four-channel files reach the checks as they are.
  Photo photo(args.positional[0]);
  if (legacy) {
    const int tolerance = args.intValue("tolerance", kDefaultLegacyTolerance);
    emit(legacyPlainBackgroundJson(photo.unchanged(), photo.path(), tolerance));
    return kExitOk;
  }
  cv::Mat mask;
  const Json result = plainBackgroundJson(photo.unchanged(), photo.path(), maskPath ? &mask : nullptr);
  if (maskPath) writeMask(mask, *maskPath);
  emit(result);
  return kExitOk;
}

Json plainBackgroundOnPhoto(Photo& photo, const BatchOptions&) {
  return plainBackgroundJson(photo.unchanged(), photo.path(), nullptr);
}

}  // namespace

Command plainBackgroundCommand() {
  return {"plain-background",
          "PHOTO [--mask OUT.png] | --legacy [--tolerance T] PHOTO",
          "share of the photo covered by one plain background colour (--mask: write the background mask; "
          "--legacy: older region-merging score, tolerance T per channel, default 10)",
          {{"mask", true}, {"legacy", false}, {"tolerance", true}},
          1,
          1,
          runPlainBackground};
}

BatchCheck plainBackgroundCheck() { return {"plainBackground", plainBackgroundOnPhoto, false, PhotoForm::kUnchanged}; }

}  // namespace photoline::cli
#endif  // PHOTOLINE_HAS_FlatSurround
