// The verdict on a prepared file: its own line, with the product's focus read
// on the photo it was made from.
#include <exception>

#include "inspect.h"

namespace photoline::inspect {

bool addPreparedVerdict(Json& fileLine, const std::string& sourcePath, const BatchOptions& options,
                        const verdict::Profile& profile) {
  const BatchCheck* listing = findCheck("listing");
  const auto measured = [](const Json& line) {
    return line.is_object() && line.contains("listing") && line["listing"].is_object() &&
           line["listing"].contains("sharpness");
  };
  if (listing == nullptr || !measured(fileLine)) return addVerdict(fileLine, profile);
  Json source;
  try {
    Photo photo(sourcePath);
    source = Json{{"listing", checkOnPhoto(*listing, photo, options)}};
  } catch (const std::exception&) {
    return addVerdict(fileLine, profile);
  }
  if (!measured(source)) return addVerdict(fileLine, profile);
  Json forRules = fileLine;
  forRules["listing"]["sharpness"] = source["listing"]["sharpness"];
  const bool pass = addVerdict(forRules, profile);
  fileLine["verdict"] = forRules["verdict"];
  return pass;
}

}  // namespace photoline::inspect
