// Read a rule profile from JSON text or a file, refusing anything a rule
// could not be judged by: every message names the source, the rule and the fault.
#include "common/json_limits.h"
#include "verdict.h"

namespace photoline::verdict {
namespace {

// Turns the text of a profile into a Profile, or into one error message that starts with the
// source. parseProfile checks the nesting, parses the text and hands the document to readProfile,
// which sends the options to readOptions and each rule, with its index, to readRule. The helpers
// report a fault by throwing ProfileError through fail, so the code after a check relies on it and
// only the first fault is reported. parseProfile catches what they and the JSON library throw, and
// sets ok only after the whole document has been read.
struct ProfileError {
  std::string message;
};

[[noreturn]] void fail(const std::string& message) { throw ProfileError{message}; }

// Refuses a misspelt key instead of ignoring it, since a dropped optional key would quietly change
// how photos are judged.
void onlyKeys(const Json& object, std::initializer_list<const char*> keys, const std::string& where) {
  for (const auto& [key, value] : object.items()) {
    bool known = false;
    for (const char* k : keys) known = known || key == k;
    if (!known) fail(where + "unknown key \"" + key + "\"");
  }
}

// A missing optional member gives "", the same as one present but empty. A member of the wrong
// type is refused even when it is optional.
std::string stringMember(const Json& object, const char* key, const std::string& where, bool required) {
  const auto it = object.find(key);
  if (it == object.end()) {
    if (required) fail(where + "\"" + key + "\" is missing");
    return "";
  }
  if (!it->is_string()) fail(where + "\"" + key + "\" must be a string");
  return it->get<std::string>();
}

int wholeNumber(const Json& v, int low, int high, const std::string& what) {
  // The type test comes first so that get runs only on integers; 5.0 is refused because it is
  // stored as a floating-point number. The range is compared as long long, before the value is
  // narrowed to int.
  if (!v.is_number_integer() || v.get<long long>() < low || v.get<long long>() > high)
    fail(what + " must be a whole number from " + std::to_string(low) + " to " + std::to_string(high));
  return v.get<int>();
}

// A section or key that is left out keeps the default of CheckOptions; the Set flags record which
// values were given.
CheckOptions readOptions(const Json& options) {
  CheckOptions result;
  if (!options.is_object()) fail("\"options\" must be an object");
  onlyKeys(options, {"backgroundRate", "listing", "prepare"}, "options: ");
  if (const auto listing = options.find("listing"); listing != options.end()) {
    const std::string where = "options.listing: ";
    if (!listing->is_object()) fail(where + "must be an object");
    onlyKeys(*listing, {"allowShadow"}, where);
    if (const auto shadow = listing->find("allowShadow"); shadow != listing->end()) {
      if (!shadow->is_boolean()) fail(where + "\"allowShadow\" must be true or false");
      // Without the flag, an explicit false could not be told from a missing key, and profileJson
      // would not know whether to write it.
      result.listingShadowSet = true;
      result.listingAllowShadow = shadow->get<bool>();
    }
  }
  if (const auto rate = options.find("backgroundRate"); rate != options.end()) {
    const std::string where = "options.backgroundRate: ";
    if (!rate->is_object()) fail(where + "must be an object");
    onlyKeys(*rate, {"color", "tolerance"}, where);
    if (const auto color = rate->find("color"); color != rate->end()) {
      // The size has to be settled before the loop, which indexes elements 0 to 2 without a check
      // of its own.
      if (!color->is_array() || color->size() != 3) fail(where + "\"color\" must be [R, G, B]");
      for (int i = 0; i < 3; ++i) result.backgroundColor[i] = wholeNumber((*color)[i], 0, 255, where + "each colour value");
      result.backgroundColorSet = true;
    }
    if (const auto tolerance = rate->find("tolerance"); tolerance != rate->end())
      result.backgroundTolerance = wholeNumber(*tolerance, 0, 5, where + "\"tolerance\"");
  }
  if (const auto prepare = options.find("prepare"); prepare != options.end()) {
    const std::string where = "options.prepare: ";
    if (!prepare->is_object()) fail(where + "must be an object");
    onlyKeys(*prepare, {"size", "fill", "quality", "upscale"}, where);
    // The lower bound of 1 keeps 0 free to mean "not given", which is how profileJson reads it.
    if (const auto size = prepare->find("size"); size != prepare->end())
      result.prepareSize = wholeNumber(*size, 1, 30000, where + "\"size\"");
    if (const auto fill = prepare->find("fill"); fill != prepare->end()) {
      // Any JSON number will do here, so a plain 1 is accepted as well as 0.9, while 0 and 1.5 are
      // refused.
      if (!fill->is_number() || !(fill->get<double>() > 0.0 && fill->get<double>() <= 1.0))
        fail(where + "\"fill\" must be a number above 0 and at most 1");
      result.prepareFill = fill->get<double>();
    }
    if (const auto quality = prepare->find("quality"); quality != prepare->end())
      result.prepareQuality = wholeNumber(*quality, 1, 100, where + "\"quality\"");
    if (const auto upscale = prepare->find("upscale"); upscale != prepare->end()) {
      if (!upscale->is_boolean()) fail(where + "\"upscale\" must be true or false");
      result.prepareUpscaleSet = true;
      result.prepareUpscale = upscale->get<bool>();
    }
  }
  return result;
}

Rule readRule(const Json& r, std::size_t index) {
  // Until the name is read, messages can give only the position, counted from 1: index 1 is
  // reported as "rule 2: ".
  std::string where = "rule " + std::to_string(index + 1) + ": ";
  if (!r.is_object()) fail(where + "must be an object");
  Rule rule;
  rule.name = stringMember(r, "rule", where, true);
  if (rule.name.empty()) fail(where + "\"rule\" must name the rule");
  where = "rule " + std::to_string(index + 1) + " (\"" + rule.name + "\"): ";
  // Checked after the name is read, so that an unknown key is reported with the rule's name as
  // well as its number.
  onlyKeys(r, {"rule", "measure", "compare", "limit", "reason", "skipWhenAbsent"}, where);
  rule.measure = stringMember(r, "measure", where, true);
  rule.compare = stringMember(r, "compare", where, true);
  rule.reason = stringMember(r, "reason", where, true);
  // The spec gives the type that the limit is checked against below; fail does not return, so spec
  // is not null from there on.
  const MeasureSpec* spec = findMeasure(rule.measure);
  if (spec == nullptr) fail(where + "unknown measure \"" + rule.measure + "\"");
  if (!knownComparison(rule.compare))
    fail(where + "unknown comparison \"" + rule.compare + "\" (use <, <=, >, >=, ==, !=, in, not-in or contains)");
  const auto limit = r.find("limit");
  if (limit == r.end()) fail(where + "\"limit\" is missing");
  rule.limit = *limit;
  // A limit that does not fit is refused while loading: the string "2" for ">=" on a number stops
  // here instead of failing photos later.
  if (const std::string problem = limitProblem(rule.compare, spec->type, rule.limit); !problem.empty())
    fail(where + problem + " (\"" + rule.measure + "\" is " + typeName(spec->type) + ")");
  if (const auto skip = r.find("skipWhenAbsent"); skip != r.end()) {
    if (!skip->is_boolean()) fail(where + "\"skipWhenAbsent\" must be true or false");
    rule.skipWhenAbsent = skip->get<bool>();
  }
  return rule;
}

Profile readProfile(const Json& doc) {
  if (!doc.is_object()) fail("a profile must be a JSON object");
  onlyKeys(doc, {"name", "description", "options", "rules"}, "");
  Profile profile;
  profile.name = stringMember(doc, "name", "", true);
  if (profile.name.empty()) fail("\"name\" must not be empty");
  profile.description = stringMember(doc, "description", "", false);
  // Options are read before the rules, so a fault in them is the one reported when both are wrong.
  if (const auto options = doc.find("options"); options != doc.end()) profile.options = readOptions(*options);
  const auto rules = doc.find("rules");
  if (rules == doc.end()) fail("\"rules\" is missing");
  if (!rules->is_array() || rules->empty()) fail("\"rules\" must be a non-empty list");
  for (std::size_t i = 0; i < rules->size(); ++i) profile.rules.push_back(readRule((*rules)[i], i));
  return profile;
}

}  // namespace

ProfileLoad parseProfile(const std::string& text, const std::string& source) {
  ProfileLoad load;
  // Must run on the raw text before Json::parse, because parsing very deep nesting can exhaust the
  // stack, which no catch below could handle.
  if (!jsonNestingWithin(text)) {
    load.error = source + ": nested deeper than " + std::to_string(kJsonNestingLimit) + " levels";
    return load;
  }
  try {
    const Json doc = Json::parse(text);
    load.profile = readProfile(doc);
    load.ok = true;
  } catch (const Json::parse_error& e) {
    // This type derives from std::exception, so its handler has to stand before the general one.
    load.error = source + ": not valid JSON: " + e.what();
  } catch (const ProfileError& e) {
    // ProfileError does not derive from std::exception and would escape the function without a
    // handler of its own.
    load.error = source + ": " + e.message;
  } catch (const std::exception& e) {
    load.error = source + ": " + e.what();
  }
  return load;
}

}  // namespace photoline::verdict
