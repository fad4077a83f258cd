/*
 * Picks the picture a listing is made from: the photo itself, or a cut-out that SceneLift writes
 * into the scratch folder and that is read back from there. On failure the returned Mat is empty
 * and result.error says why, so callers must test for that before using the pixels.
 */
#include <filesystem>

#include <opencv2/imgcodecs.hpp>

#include "SceneLift/SceneLift.h"
#include "common/paths.h"
#include "prepare.h"

namespace photoline::prepare {

cv::Mat chooseSource(const cv::Mat& photo, int variant, const std::string& scratchDir, PrepareResult& result) {
  if (variant == kVariantNone) {
    result.variant = kVariantNone;
    // This Mat shares its pixels with the caller's photo, so writing into it changes the photo as
    // well.
    return photo;
  }
  // The cut-out runs on the photo as decoded (flattened on white), saved
  // losslessly, so its results come back as PNG without JPEG noise.
  const std::string source = joinPath(scratchDir, "source.png");
  if (!cv::imwrite(source, photo, {cv::IMWRITE_PNG_COMPRESSION, 1})) {
    result.error = "cannot write the cut-out's scratch file in " + scratchDir;
    return cv::Mat();
  }
  std::wstring wideSource = widenPath(source), wideFolder = widenPath(scratchDir);
  std::string helperFailure;
  background_removal::SceneLiftChecked(wideSource.data(), wideFolder.data(), 0, 0, helperFailure);
  if (!helperFailure.empty()) {
    result.error = "the cut-out could not run: " + helperFailure;
    return cv::Mat();
  }
  for (int v = 1; v <= 4; ++v) {
    if (variant != kVariantAuto && v != variant) continue;
    const cv::Mat cut = readOnWhite(joinPath(scratchDir, "result" + std::to_string(v) + "_source.png"));
    // A missing or unreadable result counts as blank too; a requested variant that fails here is
    // not replaced by another.
    if (cut.empty() || cut.size() != photo.size() || isBlank(cut)) {
      result.blankVariants.push_back(v);
      continue;
    }
    result.variant = v;
    return cut;
  }
  result.error = variant == kVariantAuto ? "every cut-out variant is blank (no product was cut out)"
                                         : "cut-out variant " + std::to_string(variant) + " is blank";
  return cv::Mat();
}

}  // namespace photoline::prepare
