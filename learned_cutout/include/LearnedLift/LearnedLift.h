#pragma once
// LearnedLift: cuts a product out with a segmentation network (an ONNX file
// run in process by OpenCV's DNN module on the CPU). The network's
// low-resolution mask is brought to the photo's full size by a guided filter
// that follows the photo's edges, then composed on white.
//
// A model is an ONNX file and a recipe: how the network wants its input (size,
// channel order, mean and deviation) and what its first output is (a
// probability or logits). The recipes of the models this library knows are
// built in; a file is matched to its recipe by name.
#include <opencv2/core.hpp>
#include <memory>
#include <string>
#include <vector>

#include "photoline/export.h"

namespace photoline::learned_cutout {

enum class Activation {
  Probability,  // the output already is 0..1
  Sigmoid,      // the output is logits
};

struct ModelRecipe {
  std::string name;     // what --model NAME says, e.g. "u2netp"
  std::string repo;     // the model hub repository that has the file
  std::string file;     // the file's name in the repository and in a model folder
  std::string licence;  // of the code and the weights
  int width = 320;      // the network's input, in pixels
  int height = 320;
  bool rgb = true;          // planes in R, G, B order (false: B, G, R)
  cv::Scalar mean{0, 0, 0};  // per plane, in the planes' order, on values / 255
  cv::Scalar deviation{1, 1, 1};
  Activation activation = Activation::Probability;
  bool stretch = true;  // stretch the mask's min..max to 0..1 after the activation
};

// The built-in recipes, the default model's first.
PHOTOLINE_API std::vector<ModelRecipe> modelRecipes();
// The built-in recipe of that name, or null.
PHOTOLINE_API const ModelRecipe* findRecipe(const std::string& name);
// The one command that fetches a known model into a folder with the hub's own client.
PHOTOLINE_API std::string fetchCommand(const ModelRecipe& recipe, const std::string& folder);

enum class ModelError {
  None,
  NotFound,    // no such file, or a name found in neither the model folder nor the hub's cache
  UnknownRecipe,  // a file whose recipe is neither given nor known from its name
  Unreadable,  // not an ONNX network OpenCV can load
  WrongShape,  // loads, but does not take the recipe's input or give one mask plane
};

// Where a model is: its file and its recipe.
struct ModelLocation {
  ModelError error = ModelError::None;
  std::string message;  // what is wrong, and for a missing named model the command that fetches it
  std::string path;
  ModelRecipe recipe;
};

// Finds a model. `model` is a file (a path that exists, or holds a '/' or ends
// in .onnx) or the name of a built-in recipe, looked up as <folder>/<file>,
// then in the hub's cache (HF_HUB_CACHE, else HF_HOME/hub, else
// XDG_CACHE_HOME/huggingface/hub, else ~/.cache/huggingface/hub; the
// snapshot that refs/main names). `recipe` names the recipe of a file;
// empty: the built-in recipe whose file name or name is the file's. Nothing
// is downloaded.
PHOTOLINE_API ModelLocation findModel(const std::string& model, const std::string& folder = "",
                                      const std::string& recipe = "");

struct LoadedNet;  // the network, with a lock: one forward pass at a time

struct LearnedModel {
  ModelError error = ModelError::None;
  std::string message;
  std::string path;
  ModelRecipe recipe;
  std::shared_ptr<LoadedNet> net;  // null unless error is None
};

// Loads the ONNX file for the CPU and checks, without running it, that it
// takes 1 x 3 x height x width and gives one mask plane. Never throws.
PHOTOLINE_API LearnedModel loadModel(const std::string& path, const ModelRecipe& recipe);
PHOTOLINE_API LearnedModel loadModel(const ModelLocation& location);

// The network's input for an 8-bit photo (grey, BGR or BGRA): 1 x 3 x height
// x width CV_32F, the photo resized (area average when shrinking, bilinear
// when growing), planes in the recipe's order, (value / 255 - mean) / deviation.
PHOTOLINE_API cv::Mat networkInput(const ModelRecipe& recipe, const cv::Mat& photo);

// The mask the network gives for the photo, at its own output size: CV_32FC1,
// 0..1, after the recipe's activation and stretch. Empty, with the reason in
// *why, when the model is not loaded or the photo is empty.
PHOTOLINE_API cv::Mat networkMask(const LearnedModel& model, const cv::Mat& photo, std::string* why = nullptr);

struct UpsampleOptions {
  int workingSide = 1024;  // the guided filter's coefficients are found at this long side (or the photo's)
  double radius = 0.003;   // the filter's window radius, as a share of the photo's long side
  double eps = 1e-4;       // regularisation (on values / 255, squared): smaller follows edges more closely
};

// A low-resolution mask (CV_32FC1 or CV_8UC1, any size) brought to the
// photo's size, following the photo's edges: the colour guided filter, its
// coefficients found at the working size and applied at full size. CV_32FC1,
// clamped to 0..1.
PHOTOLINE_API cv::Mat guidedUpsample(const cv::Mat& photo, const cv::Mat& mask, const UpsampleOptions& options = {});

struct LearnedOptions {
  UpsampleOptions upsample;
  double threshold = 0.5;  // alpha at least this share counts as product for `found` and `box`
  double minArea = 0.0005;  // found needs at least this share of the photo as product
};

struct LearnedCutout {
  bool found = false;  // the network saw a product
  cv::Mat alpha;       // CV_8UC1, photo size: 255 product, 0 background, soft edges between
  cv::Mat mask;        // the network's own mask (networkMask)
  cv::Rect box;        // the product's box in photo pixels (alpha at least the threshold)
  std::string reason;  // why nothing was found, or empty
};

// Cuts the product out of an 8-bit photo (grey, BGR or BGRA, the alpha
// ignored). Never throws: a failure gives found = false with a reason.
PHOTOLINE_API LearnedCutout cutOutLearned(const LearnedModel& model, const cv::Mat& photo,
                                          const LearnedOptions& options = {});

// The photo composed on white by the alpha: CV_8UC3, photo size; white all
// over when nothing was found.
PHOTOLINE_API cv::Mat composeOnWhite(const cv::Mat& photo, const LearnedCutout& cutout);

}  // namespace photoline::learned_cutout
