// photoline plain-background: how much of a photo one plain background colour
// covers, with its mask; --legacy scores it by the older region merging.
#include <string>

#include <opencv2/imgcodecs.hpp>

#include "FlatSurround/FlatSurround.h"
#include "cli.h"
#include "commands.h"
#include "common/paths.h"

namespace photoline::cli {
namespace {

// Used when --legacy comes without --tolerance; the help text of that option repeats the number
// and has to change with it.
constexpr int kDefaultLegacyTolerance = 10;

// The older test wants a wide, writable path, so the widened copy is held in a local that outlives
// the call using its buffer.
Json legacyPlainBackgroundJson(const cv::Mat& image, const std::string& path, int tolerance) {
  std::wstring widePath = widenPath(path);
  return Json{{"score", checkFlatSurround_old(image, widePath.data(), tolerance)}};
}

void writeMask(const cv::Mat& mask, const std::string& out) {
  // -1: a photo layout the check refuses, so there is no mask to write.
  if (mask.empty()) throw InputError("no background mask: the check does not take this photo's layout");
  writeImage(out, mask);
}

// Options that contradict each other are refused before the photo is opened, so a usage error
// costs no decoding.
int runPlainBackground(const Args& args) {
  const auto maskPath = args.value("mask");
  const bool legacy = args.flag("legacy");
  if (legacy && maskPath) throw UsageError("--mask is not available with --legacy");
  if (!legacy && args.value("tolerance")) throw UsageError("--tolerance needs --legacy");
  if (maskPath && maskPath->empty()) throw UsageError("--mask needs a file");

  // Unchanged, so that one- and four-channel files reach the checks as they are.
  Photo photo(args.positional[0]);
  if (legacy) {
    const int tolerance = args.intValue("tolerance", kDefaultLegacyTolerance, 0, 255);
    emit(legacyPlainBackgroundJson(photo.unchanged(), photo.path(), tolerance));
    return kExitOk;
  }
  cv::Mat mask;
  // The null pointer tells the check that no mask is wanted.
  const Json result = inspect::plainBackgroundJson(photo.unchanged(), photo.path(), maskPath ? &mask : nullptr);
  // The mask is written before the score is printed. If the photo's layout is refused, --mask
  // therefore ends in an error with no JSON, while the same photo without --mask prints the score
  // of -1.
  if (maskPath) writeMask(mask, *maskPath);
  emit(result);
  return kExitOk;
}

}  // namespace

// The mask is two pixels larger each way than the photo: 800 x 600 gives a mask 802 wide and 602
// high, so it cannot be laid over the photo pixel for pixel without allowing for that.
Command plainBackgroundCommand() {
  return {"plain-background",
          "PHOTO [-o|--mask OUT.png] | --legacy [--tolerance T] PHOTO",
          "share of the photo covered by one plain background colour",
          {{"mask", true, 'o', "OUT.png", "also write the background mask found: (height + 2) x (width + 2), 255 on "
                                         "the background, 0 elsewhere"},
           {"legacy", false, 0, "", "score by the older region-merging test instead"},
           {"tolerance", true, 0, "T", "with --legacy: largest difference per channel for colours to merge, 0..255, "
                                       "default 10"}},
          1,
          1,
          runPlainBackground,
          {{"score", "integer", "percent of the photo covered by the plain background: 50 or more means plain, below "
                                "40 not plain; -1 when the photo's layout is refused (the legacy test takes 8-bit "
                                "grey, colour or colour with alpha)"}},
          "The photo is read as stored: the current test takes 8-bit colour photos.",
          "  $ photoline plain-background shoe.jpg -o shoe-mask.png\n  {\"score\": 87}"};
}

const CommandRegistration kPlainBackgroundCommand{60, plainBackgroundCommand};

}  // namespace photoline::cli
