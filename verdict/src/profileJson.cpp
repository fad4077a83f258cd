// A profile as JSON in the form parseProfile reads.
#include "verdict.h"

namespace photoline::verdict {

// Writes a profile back as JSON, leaving out options that were not given, so that parseProfile
// reads the result as the same profile.
Json profileJson(const Profile& profile) {
  Json doc = Json::object();
  doc["name"] = profile.name;
  if (!profile.description.empty()) doc["description"] = profile.description;
  const CheckOptions& o = profile.options;
  Json options = Json::object();
  // Once the section is written it holds the tolerance too, so a colour alone prints with a
  // tolerance of 0.
  if (o.backgroundColorSet || o.backgroundTolerance != 0) {
    Json rate = Json::object();
    if (o.backgroundColorSet) rate["color"] = {o.backgroundColor[0], o.backgroundColor[1], o.backgroundColor[2]};
    rate["tolerance"] = o.backgroundTolerance;
    options["backgroundRate"] = rate;
  }
  if (o.listingShadowSet) options["listing"] = {{"allowShadow", o.listingAllowShadow}};
  // readOptions refuses 0 for size, fill and quality, so 0 can stand for "not given"; upscale
  // needs a flag because false is a real choice.
  if (o.prepareSize != 0 || o.prepareFill != 0 || o.prepareQuality != 0 || o.prepareUpscaleSet) {
    Json prepare = Json::object();
    if (o.prepareSize != 0) prepare["size"] = o.prepareSize;
    if (o.prepareFill != 0) prepare["fill"] = o.prepareFill;
    if (o.prepareQuality != 0) prepare["quality"] = o.prepareQuality;
    if (o.prepareUpscaleSet) prepare["upscale"] = o.prepareUpscale;
    options["prepare"] = prepare;
  }
  if (!options.empty()) doc["options"] = options;
  Json rules = Json::array();
  for (const auto& r : profile.rules) {
    Json rule = {{"rule", r.name}, {"measure", r.measure}, {"compare", r.compare}, {"limit", r.limit}, {"reason", r.reason}};
    if (r.skipWhenAbsent) rule["skipWhenAbsent"] = true;
    rules.push_back(rule);
  }
  doc["rules"] = rules;
  return doc;
}

}  // namespace photoline::verdict
