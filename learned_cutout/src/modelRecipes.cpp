#include "learned_cutout.h"

namespace photoline::learned_cutout {

namespace {

const cv::Scalar kImageNetMean(0.485, 0.456, 0.406);
const cv::Scalar kImageNetDeviation(0.229, 0.224, 0.225);

// The models whose code and weights are under a permissive licence and whose
// operators OpenCV's DNN module runs. The first is the default: of these, the
// one trained for general objects at the highest input size (hair, glass,
// thin stems), at a few seconds of CPU a photo.
const std::vector<ModelRecipe>& recipes() {
  static const std::vector<ModelRecipe> table = {
      {"isnet-general-use", "tomjackson2023/rembg", "isnet-general-use.onnx", "Apache-2.0", 1024, 1024, true,
       cv::Scalar(0.5, 0.5, 0.5), cv::Scalar(1, 1, 1), Activation::Probability, true},
      {"u2net", "tomjackson2023/rembg", "u2net.onnx", "Apache-2.0", 320, 320, true, kImageNetMean,
       kImageNetDeviation, Activation::Probability, true},
      {"u2netp", "tomjackson2023/rembg", "u2netp.onnx", "Apache-2.0", 320, 320, true, kImageNetMean,
       kImageNetDeviation, Activation::Probability, true},
  };
  return table;
}

}  // namespace

std::vector<ModelRecipe> modelRecipes() { return recipes(); }

const ModelRecipe* findRecipe(const std::string& name) {
  for (const ModelRecipe& r : recipes())
    if (r.name == name) return &r;
  return nullptr;
}

std::string fetchCommand(const ModelRecipe& recipe, const std::string& folder) {
  // Without a folder the client fills its own cache, where a name is looked up too.
  std::string command = "hf download " + recipe.repo + " " + recipe.file;
  if (!folder.empty()) command += " --local-dir " + folder;
  return command;
}

}  // namespace photoline::learned_cutout
