// The studio cut-out into a folder: studio_<name> on white and
// studio_alpha_<stem>.png, with what the cut-out found.
#include <filesystem>

#include "StudioLift/StudioLift.h"
#include "common/input_error.h"
#include "common/paths.h"
#include "common/replace_file.h"
#include "inspect.h"

namespace photoline::inspect {

// Cuts the product out in memory, writes two files when one was found, and returns a record with
// the same keys either way. Without a product, results stays an empty array and alpha null.
Json studioCutoutJson(Photo& photo, const std::string& outDir, bool keepShadow) {
  studio_cutout::StudioOptions options;
  options.keepShadow = keepShadow;
  const studio_cutout::StudioCutout cut = studio_cutout::cutOutStudio(photo.color(), options);
  Json results = Json::array();
  Json alpha;
  if (cut.found) {
    const std::string name = fileNameOf(photo.path());
    const std::string onWhite = joinPath(outDir, "studio_" + name);
    const std::string mask =
        joinPath(outDir, "studio_alpha_" + std::filesystem::path(name).stem().string() + ".png");
    std::string why;
    // The mask is written only after the white version succeeded; if either write fails, the call
    // throws and no record is returned.
    if (!replaceImageFile(onWhite, studio_cutout::composeOnWhite(photo.color(), cut), {}, &why) ||
        !replaceImageFile(mask, cut.alpha, {}, &why))
      throw InputError(why);
    results.push_back(onWhite);
    alpha = mask;
  }
  const auto& b = cut.box;
  Json line = Json::object();
  // Stays 0 when nothing was found; found and reason carry that outcome.
  line["result"] = 0;
  line["results"] = std::move(results);
  line["engine"] = "studio";
  line["found"] = cut.found;
  line["reason"] = cut.reason.empty() ? Json() : Json(cut.reason);
  line["touchesEdge"] = cut.touchesEdge;
  line["quality"] = cut.quality;
  // OpenCV orders colours blue, green, red, so red is index 2.
  line["backdrop"] = Json{{"r", cvRound(cut.backdrop[2])}, {"g", cvRound(cut.backdrop[1])}, {"b", cvRound(cut.backdrop[0])}};
  line["product"] = Json{{"x", b.x}, {"y", b.y}, {"width", b.width}, {"height", b.height}};
  line["alpha"] = std::move(alpha);
  return line;
}

}  // namespace photoline::inspect
