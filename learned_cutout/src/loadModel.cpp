/*
 * Loads an ONNX network and accepts it only if its shapes fit the recipe. Reading, choosing the
 * output layer and inferring shapes happen in that order on a local LoadedNet, which is handed to
 * the result after the last check. Every failure is returned as a ModelError with a message, and a
 * location that already failed passes its error through.
 */
#include <exception>

#include "learned_cutout.h"

namespace photoline::learned_cutout {

namespace {

// Works on its own copy of the model, so path and recipe survive for the caller while net is null.
LearnedModel failed(LearnedModel model, ModelError error, std::string message) {
  model.error = error;
  model.message = std::move(message);
  model.net.reset();
  return model;
}

// Sizes joined for messages, such as 1 x 3 x 320 x 320.
std::string shapeText(const cv::dnn::MatShape& shape) {
  std::string text;
  for (int d : shape) text += (text.empty() ? "" : " x ") + std::to_string(d);
  return text.empty() ? "nothing" : text;
}

}  // namespace

LearnedModel loadModel(const std::string& path, const ModelRecipe& recipe) {
  LearnedModel model;
  model.path = path;
  model.recipe = recipe;
  try {
    auto loaded = std::make_shared<LoadedNet>();
    // Caught separately so that a parse failure gives its own message, apart from the outer
    // handler for anything unexpected.
    try {
      loaded->net = cv::dnn::readNetFromONNX(path);
    } catch (const cv::Exception& e) {
      return failed(model, ModelError::Unreadable, path + " is not an ONNX network that can be loaded: " + e.err);
    }
    // A read can end without an exception and still leave a network with no layers.
    if (loaded->net.empty())
      return failed(model, ModelError::Unreadable, path + " is not an ONNX network that can be loaded: no layers");
    loaded->net.setPreferableBackend(cv::dnn::DNN_BACKEND_OPENCV);
    loaded->net.setPreferableTarget(cv::dnn::DNN_TARGET_CPU);
    const std::vector<std::string> outputs = loaded->net.getUnconnectedOutLayersNames();
    if (outputs.empty()) return failed(model, ModelError::WrongShape, path + " has no output");
    loaded->output = outputs.front();  // the first output: the fused mask of the U2-Net family

    // The shapes the network would give for the recipe's input, found without running it.
    const cv::dnn::MatShape input{1, 3, recipe.height, recipe.width};
    std::vector<cv::dnn::MatShape> in, out;
    try {
      loaded->net.getLayerShapes(input, loaded->net.getLayerId(loaded->output), in, out);
    } catch (const cv::Exception& e) {
      return failed(model, ModelError::WrongShape,
                    path + " does not take a " + shapeText(input) + " input (" + recipe.name + "): " + e.err);
    }
    if (out.empty()) return failed(model, ModelError::WrongShape, path + " gives no output for " + shapeText(input));
    const cv::dnn::MatShape& shape = out.front();
    // One plane: 1 x 1 x h x w, 1 x h x w or h x w.
    bool onePlane = shape.size() >= 2 && shape.size() <= 4 && shape[shape.size() - 1] > 1 && shape[shape.size() - 2] > 1;
    // Every dimension before the last two must be 1: 1 x 1 x 320 x 320 passes, 1 x 2 x 320 x 320
    // does not, and a plain 320 x 320 skips the loop.
    for (std::size_t i = 0; onePlane && i + 2 < shape.size(); ++i) onePlane = shape[i] == 1;
    if (!onePlane)
      return failed(model, ModelError::WrongShape,
                    path + " gives " + shapeText(shape) + " for a " + shapeText(input) + " input, not one mask plane");
    // Set only here, which keeps the rule that net is null unless error is None.
    model.net = std::move(loaded);
    return model;
  } catch (const std::exception& e) {
    return failed(model, ModelError::Unreadable, path + ": " + e.what());
  }
}

LearnedModel loadModel(const ModelLocation& location) {
  // The file is not opened for a failed location, so the caller sees findModel's message, with its
  // fetch command, instead of a load error for an empty path.
  if (location.error != ModelError::None) {
    LearnedModel model;
    model.error = location.error;
    model.message = location.message;
    model.path = location.path;
    model.recipe = location.recipe;
    return model;
  }
  return loadModel(location.path, location.recipe);
}

}  // namespace photoline::learned_cutout
