// The cut-out engines prepare can take the product from, and the choice
// among them by a measured quality.
#include <algorithm>
#include <filesystem>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <map>

#include "LearnedLift/LearnedLift.h"
#include "SceneLift/SceneLift.h"
#include "StudioLift/StudioLift.h"
#include "common/decode_worker.h"
#include "common/paths.h"
#include "prepare.h"

namespace photoline::prepare {
namespace {

// The classic variants' results are flattened onto exact white: every other
// pixel is product.
cv::Mat alphaOfResult(const cv::Mat& onWhite) {
  cv::Mat channels[3];
  cv::split(onWhite, channels);
  const cv::Mat darkest = cv::min(cv::min(channels[0], channels[1]), channels[2]);
  return darkest < 255;
}

// Edge support of a cut-out: the share of its outline that lies within two
// pixels of an edge of the photo (Canny 50/150 on the grey photo, both at
// most 1000 px on the longer side). An outline that follows the product's
// own edges scores near 1; one that cuts through the backdrop or the product
// scores low.
double edgeSupport(const cv::Mat& photo, const cv::Mat& alpha) {
  const double scale = std::min(1.0, 1000.0 / std::max(photo.cols, photo.rows));
  cv::Mat grey, small, mask;
  cv::cvtColor(photo, grey, cv::COLOR_BGR2GRAY);
  if (scale < 1.0) {
    cv::resize(grey, small, cv::Size(), scale, scale, cv::INTER_AREA);
    cv::resize(alpha, mask, small.size(), 0, 0, cv::INTER_AREA);
  } else {
    small = grey;
    mask = alpha;
  }
  cv::Mat edges, zone, outline;
  cv::Canny(small, edges, 50, 150);
  cv::dilate(edges, zone, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(5, 5)));
  const cv::Mat product = mask >= 128;
  cv::morphologyEx(product, outline, cv::MORPH_GRADIENT, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(3, 3)));
  const double length = cv::countNonZero(outline);
  if (length == 0) return 0;
  return cv::countNonZero(outline & zone) / length;
}

EngineRun studioEngine(const cv::Mat& photo, const std::string&, const PrepareOptions& options) {
  EngineRun run;
  studio_cutout::StudioOptions studio;
  studio.keepShadow = options.keepShadow;
  const studio_cutout::StudioCutout cut = studio_cutout::cutOutStudio(photo, studio);
  run.plain = cut.quality >= kPlainBackdrop;
  if (!cut.found) {
    run.refusal = cut.reason.empty() ? "no product departs from the backdrop" : cut.reason;
    return run;
  }
  Cutout c;
  c.engine = "studio";
  c.alpha = cut.alpha;
  c.onWhite = studio_cutout::composeOnWhite(photo, cut);
  c.quality = cut.quality;
  c.measure = "backdrop fit";
  c.touchesEdge = cut.touchesEdge;
  run.candidates.push_back(std::move(c));
  return run;
}

EngineRun classicEngine(const cv::Mat& photo, const std::string& scratchDir, const PrepareOptions&) {
  EngineRun run;
  const std::string source = joinPath(scratchDir, "source.png");
  if (!cv::imwrite(source, photo, {cv::IMWRITE_PNG_COMPRESSION, 1})) {
    run.refusal = "cannot write the cut-out's scratch file in " + scratchDir;
    return run;
  }
  std::wstring wideSource = widenPath(source), wideFolder = widenPath(scratchDir);
  std::string helperFailure;
  background_removal::SceneLiftChecked(wideSource.data(), wideFolder.data(), 0, 0, helperFailure);
  if (!helperFailure.empty()) {
    run.refusal = "the cut-out could not run: " + helperFailure;
    return run;
  }
  for (int v = 1; v <= 4; ++v) {
    const cv::Mat cut = readOnWhite(joinPath(scratchDir, "result" + std::to_string(v) + "_source.png"));
    if (cut.empty() || cut.size() != photo.size() || isBlank(cut)) continue;
    Cutout c;
    c.engine = "classic";
    c.variant = v;
    c.onWhite = removeSpecks(cut);
    c.alpha = alphaOfResult(c.onWhite);
    c.quality = edgeSupport(photo, c.alpha);
    c.measure = "edge support";
    c.touchesEdge = cutByEdges(c.alpha);
    run.candidates.push_back(std::move(c));
  }
  if (run.candidates.empty()) run.refusal = "every cut-out variant is blank (no product was cut out)";
  return run;
}

// The learned cut-out: a segmentation network's alpha, judged, as the classic
// variants are, by how well the photo's edges support its outline. A thread
// loads each model once and keeps it.
EngineRun learnedEngine(const cv::Mat& photo, const std::string&, const PrepareOptions& options) {
  EngineRun run;
  thread_local std::map<std::string, learned_cutout::LearnedModel> loaded;
  const std::string key = options.model + '\n' + options.modelFolder + '\n' + options.recipe;
  auto it = loaded.find(key);
  if (it == loaded.end()) {
    const std::string name = options.model.empty() ? learned_cutout::modelRecipes().front().name : options.model;
    it = loaded.emplace(key, learned_cutout::loadModel(learned_cutout::findModel(name, options.modelFolder,
                                                                                 options.recipe)))
             .first;
  }
  const learned_cutout::LearnedModel& model = it->second;
  if (model.error != learned_cutout::ModelError::None) {
    run.refusal = model.message;
    return run;
  }
  const learned_cutout::LearnedCutout cut = learned_cutout::cutOutLearned(model, photo);
  if (!cut.found) {
    run.refusal = cut.reason;
    return run;
  }
  Cutout c;
  c.engine = "learned";
  c.alpha = cut.alpha;
  c.onWhite = learned_cutout::composeOnWhite(photo, cut);
  c.quality = edgeSupport(photo, c.alpha);
  c.measure = "edge support";
  c.touchesEdge = cutByEdges(c.alpha);
  run.candidates.push_back(std::move(c));
  return run;
}

}  // namespace

bool cutByEdges(const cv::Mat& alpha) {
  const cv::Mat product = alpha >= 128;
  const cv::Mat sides[4] = {product.row(0), product.row(product.rows - 1), product.col(0),
                            product.col(product.cols - 1)};
  for (const cv::Mat& side : sides) {
    const int length = static_cast<int>(side.total());
    if (cv::countNonZero(side) >= std::max(3, length / 100)) return true;
  }
  return false;
}

const std::vector<Engine>& cutoutEngines() {
  // Another engine is one more line here (a name and its function).
  static const std::vector<Engine> engines{
      {"studio", studioEngine}, {"classic", classicEngine}, {"learned", learnedEngine}};
  return engines;
}

const Engine* findEngine(const std::string& name) {
  for (const Engine& e : cutoutEngines())
    if (e.name == name) return &e;
  return nullptr;
}

Cutout maskCutout(const cv::Mat& photo, const std::string& maskPath, std::string& error) {
  Cutout c;
  cv::Mat mask;
  try {
    mask = readImageIsolated(maskPath, cv::IMREAD_UNCHANGED);  // an outside file: only formats the suite reads
  } catch (const cv::Exception&) {
    mask.release();
  }
  if (mask.empty()) {
    error = "cannot read the mask " + maskPath;
    return c;
  }
  if (mask.depth() == CV_16U) mask.convertTo(mask, CV_8U, 1.0 / 257.0);
  if (mask.depth() != CV_8U) {
    error = "the mask " + maskPath + " is not an 8- or 16-bit picture";
    return c;
  }
  cv::Mat alpha;
  if (mask.channels() == 4) {
    cv::extractChannel(mask, alpha, 3);  // a cut-out with transparency: its alpha
  } else if (mask.channels() == 3) {
    cv::cvtColor(mask, alpha, cv::COLOR_BGR2GRAY);
  } else {
    alpha = mask;
  }
  if (alpha.size() != photo.size()) {
    error = "the mask " + maskPath + " is " + std::to_string(alpha.cols) + " x " + std::to_string(alpha.rows) +
            ", the photo (as displayed) " + std::to_string(photo.cols) + " x " + std::to_string(photo.rows);
    return c;
  }
  c.engine = "mask";
  c.alpha = alpha.clone();
  studio_cutout::StudioCutout given;
  given.found = true;
  given.alpha = c.alpha;
  c.onWhite = studio_cutout::composeOnWhite(photo, given);
  c.quality = 1;
  c.measure = "given";
  c.touchesEdge = cutByEdges(c.alpha);
  return c;
}

Cutout chooseCutout(const cv::Mat& photo, const std::string& engine, const std::string& scratchDir,
                    const PrepareOptions& options, std::string& error) {
  if (engine != "auto") {
    const Engine* e = findEngine(engine);
    if (e == nullptr) {
      error = "unknown cut-out engine '" + engine + "'";
      return Cutout();
    }
    EngineRun run = e->run(photo, scratchDir, options);
    if (run.candidates.empty()) {
      error = "no product found: " + run.refusal;
      return Cutout();
    }
    return *std::max_element(run.candidates.begin(), run.candidates.end(),
                             [](const Cutout& a, const Cutout& b) { return a.quality < b.quality; });
  }
  // The studio cut-out where the backdrop is plain; where it is not, the
  // classic variant whose outline the photo's edges support best.
  EngineRun studio = studioEngine(photo, scratchDir, options);
  if (!studio.candidates.empty()) return studio.candidates.front();
  if (studio.plain) {
    error = "no product found: " + studio.refusal;
    return Cutout();
  }
  EngineRun classic = classicEngine(photo, scratchDir, options);
  if (classic.candidates.empty()) {
    error = "no product found: " + studio.refusal + "; " + classic.refusal;
    return Cutout();
  }
  return *std::max_element(classic.candidates.begin(), classic.candidates.end(),
                           [](const Cutout& a, const Cutout& b) { return a.quality < b.quality; });
}

}  // namespace photoline::prepare
