// The learned engine of photoline cutout: a segmentation network's mask at the
// photo's size, the photo composed on white by it.
#ifdef PHOTOLINE_HAS_LearnedLift

#include <filesystem>
#include <map>

#include "LearnedLift/LearnedLift.h"
#include "cli.h"
#include "commands.h"
#include "common/paths.h"

namespace photoline::cli {

namespace {

namespace fs = std::filesystem;
namespace learned = photoline::learned_cutout;

// A thread's loaded networks, by what was asked for: a batch worker loads each
// model once, and two workers never share one network.
const learned::LearnedModel& modelFor(const LearnedChoice& choice) {
  thread_local std::map<std::string, learned::LearnedModel> loaded;
  const std::string name = choice.model.empty() ? learned::modelRecipes().front().name : choice.model;
  const std::string key = name + '\n' + choice.folder + '\n' + choice.recipe;
  auto it = loaded.find(key);
  if (it == loaded.end()) {
    const learned::ModelLocation location = learned::findModel(name, choice.folder, choice.recipe);
    if (location.error != learned::ModelError::None) throw UsageError(location.message);
    learned::LearnedModel model = learned::loadModel(location);
    if (model.error != learned::ModelError::None) throw UsageError(model.message);
    it = loaded.emplace(key, std::move(model)).first;
  }
  return it->second;
}

}  // namespace

Json learnedCutoutJson(Photo& photo, const std::string& outDir, const LearnedChoice& choice) {
  const learned::LearnedModel& model = modelFor(choice);
  const cv::Mat& image = photo.color();
  const learned::LearnedCutout cut = learned::cutOutLearned(model, image);
  Json results = Json::array();
  Json alpha;
  if (cut.found) {
    const std::string name = fileNameOf(photo.path());
    const std::string onWhite = joinPath(outDir, "learned_" + name);
    const std::string mask = joinPath(outDir, "learned_alpha_" + fs::path(name).stem().string() + ".png");
    writeImage(onWhite, learned::composeOnWhite(image, cut));
    writeImage(mask, cut.alpha);
    results.push_back(onWhite);
    alpha = mask;
  }
  const cv::Rect& b = cut.box;
  Json line = Json::object();
  line["result"] = 0;
  line["results"] = std::move(results);
  line["engine"] = "learned";
  line["model"] = model.recipe.name;
  line["found"] = cut.found;
  line["reason"] = cut.reason.empty() ? Json() : Json(cut.reason);
  line["product"] = Json{{"x", b.x}, {"y", b.y}, {"width", b.width}, {"height", b.height}};
  line["alpha"] = std::move(alpha);
  return line;
}

}  // namespace photoline::cli

#endif  // PHOTOLINE_HAS_LearnedLift
