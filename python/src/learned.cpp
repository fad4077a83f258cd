// The learned cut-out: a segmentation network loaded once and run on NumPy
// images, and the file-to-folder cut-out with the command's keys.
#include <filesystem>
#include <map>

#include <opencv2/imgcodecs.hpp>

#include "common/paths.h"
#include "common/read_image.h"
#include "common/replace_file.h"
#include "python.h"

#ifdef PHOTOLINE_HAS_LearnedLift
#include "LearnedLift/LearnedLift.h"
#endif

namespace photoline::python {

#ifdef PHOTOLINE_HAS_LearnedLift
namespace {

namespace learned = photoline::learned_cutout;
using namespace pybind11::literals;

// None and an empty string both come back empty, so callers treat them alike. The type test comes
// before pathBytes so that, say, an int raises the TypeError worded here, with the argument's
// name.
std::string optionalText(const py::object& value, const char* argument) {
  if (value.is_none()) return std::string();
  if (py::isinstance<py::str>(value) || py::isinstance<py::bytes>(value) || py::hasattr(value, "__fspath__"))
    return pathBytes(value, argument);
  throw py::type_error(std::string(argument) + " must be a str or a path");
}

// A model that cannot be had raises: FileNotFoundError when it is missing (the
// message names the command that fetches it), ValueError otherwise.
[[noreturn]] void raise(learned::ModelError error, const std::string& message) {
  // Needs the GIL, since it writes Python's error indicator; error_already_set then picks that
  // error up, so the order of the two statements matters.
  PyErr_SetString(error == learned::ModelError::NotFound ? PyExc_FileNotFoundError : PyExc_ValueError,
                  message.c_str());
  throw py::error_already_set();
}

// Python arguments become plain strings first, because findModel and loadModel run without the GIL
// and must not touch Python objects.
learned::LearnedModel load(const py::object& model, const py::object& modelDir, const py::object& recipe) {
  std::string name = optionalText(model, "model");
  // The default model is the first recipe in the list, so reordering modelRecipes() changes what
  // None loads.
  if (name.empty()) name = learned::modelRecipes().front().name;
  const std::string folder = optionalText(modelDir, "model_dir");
  const std::string recipeName = optionalText(recipe, "recipe");
  learned::LearnedModel loaded;
  {
    py::gil_scoped_release release;
    loaded = learned::loadModel(learned::findModel(name, folder, recipeName));
  }
  // Tested outside the block above: raise needs the GIL, which is back only once the release
  // object is destroyed.
  if (loaded.error != learned::ModelError::None) raise(loaded.error, loaded.message);
  return loaded;
}

struct Model {
  learned::LearnedModel model;
};

// A matrix that stays empty reaches Python as None, so alpha, white and mask can each be None
// while their keys are still present.
py::dict cutOut(const Model& self, const py::object& image, const py::object& order) {
  const Order imageOrder = orderOf(order);
  // photo may be a header over the NumPy array's own memory; the image argument keeps that array
  // alive while the GIL is released below.
  const cv::Mat photo = matFromArray(image, "image", Depth::U8, imageOrder);
  learned::LearnedCutout cut;
  cv::Mat white, mask;
  {
    py::gil_scoped_release release;
    cut = learned::cutOutLearned(self.model, photo);
    white = learned::composeOnWhite(photo, cut);
    // The factor 255 stretches a 0..1 mask over the byte range: 0.2 becomes 51 and 1.0 becomes
    // 255. An empty network mask leaves mask empty.
    if (!cut.mask.empty()) cut.mask.convertTo(mask, CV_8U, 255.0);
  }
  py::object box = py::none();
  if (cut.found) box = py::make_tuple(cut.box.x, cut.box.y, cut.box.width, cut.box.height);
  // Only white takes the order, being the colour result. With order=None it comes out as B, G, R,
  // even for a PIL image that was read as R, G, B.
  return py::dict("found"_a = cut.found, "alpha"_a = arrayFromMat(cut.alpha), "white"_a = arrayFromMat(white, imageOrder),
                  "mask"_a = arrayFromMat(mask), "box"_a = box, "reason"_a = cut.reason);
}

// The file cut-out of photoline cutout --engine learned: the photo on white
// and the alpha in the folder, with the same keys. A thread loads a model once.
py::dict cutoutFile(const std::string& source, const std::string& folder, const py::object& model,
                    const py::object& modelDir, const py::object& recipe) {
  // One map per thread needs no lock and keeps two threads from running the same model. Entries
  // stay until the thread ends.
  thread_local std::map<std::string, learned::LearnedModel> loaded;
  // The newlines keep the fields apart: "a" with "b" gives a different key from "ab" with nothing.
  // None and "" share a key, but naming the default model outright makes a second entry.
  const std::string key = optionalText(model, "model") + '\n' + optionalText(modelDir, "model_dir") + '\n' +
                          optionalText(recipe, "recipe");
  auto it = loaded.find(key);
  // load runs before emplace, so a model that raises leaves no entry and the next call tries
  // again.
  if (it == loaded.end()) it = loaded.emplace(key, load(model, modelDir, recipe)).first;
  const learned::LearnedModel& net = it->second;

  std::string why;
  const std::string name = fileNameOf(source);
  const std::string white = joinPath(folder, "learned_" + name);
  // For shoe.jpg the two files are learned_shoe.jpg and learned_alpha_shoe.png: the photo keeps
  // its extension, the alpha is PNG whatever the source was.
  const std::string alpha =
      joinPath(folder, "learned_alpha_" + std::filesystem::path(name).stem().string() + ".png");
  // written starts true so that a photo with no product found, where no write is tried, is not
  // taken for a failed write.
  bool read = false, written = true;
  learned::LearnedCutout cut;
  {
    py::gil_scoped_release release;
    const cv::Mat photo = imreadOrEmpty(source, cv::IMREAD_COLOR, &why);
    read = !photo.empty();
    if (read) cut = learned::cutOutLearned(net, photo);
    if (cut.found)
      written = replaceImageFile(white, learned::composeOnWhite(photo, cut), {}, &why) &&
                replaceImageFile(alpha, cut.alpha, {}, &why);
  }
  // Both failures are raised here, after the block, because setting a Python error needs the GIL.
  if (!read) {
    PyErr_SetString(PyExc_OSError, ("cannot read " + source + (why.empty() ? "" : ": " + why)).c_str());
    throw py::error_already_set();
  }
  if (!written) {
    PyErr_SetString(PyExc_OSError, why.c_str());
    throw py::error_already_set();
  }
  py::list results;
  if (cut.found) results.append(pathObject(white));
  const cv::Rect& b = cut.box;
  // result is 0 even when nothing was found, as failures have already raised; callers look at
  // found and reason. product stays a dict in that case, unlike cut_out's box, which turns None.
  return py::dict("result"_a = 0, "results"_a = results, "engine"_a = "learned", "model"_a = net.recipe.name,
                  "found"_a = cut.found, "reason"_a = cut.reason.empty() ? py::object(py::none()) : py::str(cut.reason),
                  "product"_a = py::dict("x"_a = b.x, "y"_a = b.y, "width"_a = b.width, "height"_a = b.height),
                  "alpha"_a = cut.found ? pathObject(alpha) : py::object(py::none()));
}

}  // namespace

py::object learnedCutoutFile(const py::object& source, const py::object& outputFolder, const py::object& model,
                             const py::object& modelDir, const py::object& recipe) {
  return cutoutFile(pathBytes(source, "source"), pathBytes(outputFolder, "output_folder"), model, modelDir, recipe);
}

void bindLearned(py::module_& m) {
  using py::arg;
  py::class_<Model>(m, "LearnedModel",
                    "A segmentation network for the learned cut-out, loaded once (ONNX, OpenCV's DNN on the CPU).\n"
                    "Keep one per worker thread: a model runs one photo at a time.")
      .def(py::init([](const py::object& model, const py::object& modelDir, const py::object& recipe) {
             return Model{load(model, modelDir, recipe)};
           }),
           arg("model") = py::none(), py::kw_only(), arg("model_dir") = py::none(), arg("recipe") = py::none(),
           "model: an ONNX file, or a known model's name (None: the default) looked up in model_dir, then in\n"
           "the model hub's cache; nothing is downloaded. recipe: the pre- and post-processing of a file whose\n"
           "name is not a known model's. FileNotFoundError (naming the command that fetches the model) when\n"
           "it is missing, ValueError when it is not a mask network.")
      .def_property_readonly("name", [](const Model& self) { return self.model.recipe.name; })
      .def_property_readonly("path", [](const Model& self) { return pathObject(self.model.path); })
      .def("cut_out", &cutOut, arg("image"), py::kw_only(), arg("order") = py::none(),
           "Cut the product out of image (uint8, grey, BGR or BGRA). Returns {'found': bool, 'alpha': H x W\n"
           "uint8 (255 product), 'white': H x W x 3 the photo on white, 'mask': the network's own mask as\n"
           "uint8, 'box': (x, y, w, h) or None, 'reason': why nothing was found, or ''}.");
  // Filled once at import in recipe order, so LEARNED_MODELS[0] is the model that None selects.
  py::list names;
  for (const learned::ModelRecipe& r : learned::modelRecipes()) names.append(r.name);
  m.attr("LEARNED_MODELS") = names;
}
#else
// Lets the module's init call bindLearned in a build without the library; Python then has neither
// LearnedModel nor LEARNED_MODELS.
void bindLearned(py::module_&) {}
#endif

}  // namespace photoline::python
