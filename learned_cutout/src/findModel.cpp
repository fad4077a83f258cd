/*
 * Turns what the caller typed into a model file and its recipe, or into an error whose message
 * says what to do next. The text is first classed as a file or a name: a file needs a recipe,
 * given or matched by its name, while a name fixes the recipe and starts a search of the model
 * folder and then the hub's cache. Only the file system is consulted; the network is not loaded
 * here.
 */
#include <filesystem>

#include "learned_cutout.h"

namespace photoline::learned_cutout {

namespace fs = std::filesystem;

namespace {

std::string knownNames() {
  std::string names;
  for (const ModelRecipe& r : modelRecipes()) names += (names.empty() ? "" : ", ") + r.name;
  return names;
}

bool endsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// The built-in recipe of a file: the one whose file name or name it has.
const ModelRecipe* recipeOfFile(const fs::path& path) {
  const std::string name = path.filename().string();
  const std::string stem = path.stem().string();
  // modelRecipes returns its list by value, so a pointer to r would dangle after the loop;
  // findRecipe supplies the pointer to return.
  for (const ModelRecipe& r : modelRecipes())
    if (r.file == name || r.name == stem) return findRecipe(r.name);
  return nullptr;
}

}  // namespace

ModelLocation findModel(const std::string& model, const std::string& folder, const std::string& recipe) {
  ModelLocation found;
  std::error_code ec;
  // A path that does not exist still counts as a file when it has a slash or ends in .onnx, so a
  // mistyped path is reported as a missing file, not as an unknown name. The error_code overloads
  // keep file system errors from throwing.
  const bool isFile = fs::exists(model, ec) || model.find('/') != std::string::npos || endsWith(model, ".onnx");
  if (model.empty()) {
    found.error = ModelError::NotFound;
    found.message = "no model named (known models: " + knownNames() + ")";
    return found;
  }
  if (isFile) {
    if (!fs::is_regular_file(model, ec)) {
      found.error = ModelError::NotFound;
      found.message = "no model file " + model;
      return found;
    }
    const ModelRecipe* r = recipe.empty() ? recipeOfFile(model) : findRecipe(recipe);
    if (!r) {
      found.error = ModelError::UnknownRecipe;
      found.message = recipe.empty() ? "the recipe of " + model + " is not known from its name: name one of " +
                                           knownNames()
                                     : "no model recipe " + recipe + " (known: " + knownNames() + ")";
      return found;
    }
    found.path = model;
    found.recipe = *r;
    return found;
  }
  const ModelRecipe* r = findRecipe(model);
  if (!r) {
    found.error = ModelError::NotFound;
    found.message = "no model named " + model + " (known models: " + knownNames() + ")";
    return found;
  }
  // Set before the search, so a NotFound result for a known name still carries its recipe.
  found.recipe = *r;
  if (!folder.empty()) {
    const fs::path candidate = fs::path(folder) / r->file;
    if (fs::is_regular_file(candidate, ec)) {
      found.path = candidate.string();
      return found;
    }
  }
  const std::string cache = hubCacheFolder();
  // An empty path from hubCacheFile means not cached, which also covers an empty cache folder
  // name.
  found.path = hubCacheFile(cache, r->repo, r->file);
  if (!found.path.empty()) return found;
  found.error = ModelError::NotFound;
  const std::string where = cache.empty() ? std::string("the model hub's cache (HOME is not set)")
                                           : "the model hub's cache " + cache;
  found.message = "model " + r->name + " (" + r->file + ") is " +
                  (folder.empty() ? "not in " + where : "in neither the model folder " + folder + " nor " + where) +
                  "; fetch it with: " + fetchCommand(*r, folder);
  return found;
}

}  // namespace photoline::learned_cutout
