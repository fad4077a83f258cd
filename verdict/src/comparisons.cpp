// The comparisons a rule can use: which limits fit a measure, and whether a
// value passes.
#include <algorithm>
#include <cctype>

#include "verdict.h"

namespace photoline::verdict {
namespace {

// Decides whether a limit makes sense for a measure and, later, whether a measured value meets
// that limit. knownComparison and then limitProblem run while a profile is parsed; passes runs
// when a check line is judged. passes checks types again, because a profile built in code has not
// gone through limitProblem and a check line may hold another type than the measure promises. A
// new comparison needs an entry in this list and a branch in both limitProblem and passes, or it
// falls through to their last return.
const char* const kComparisons[] = {"<", "<=", ">", ">=", "==", "!=", "in", "not-in", "contains"};

bool isOrdering(const std::string& c) { return c == "<" || c == "<=" || c == ">" || c == ">="; }

// Strict about JSON kinds: for a Bool measure the limit 0 does not fit, only true or false.
bool fitsType(MeasureType type, const Json& v) {
  switch (type) {
    case MeasureType::Number: return v.is_number();
    case MeasureType::Bool: return v.is_boolean();
    case MeasureType::String: return v.is_string();
  }
  return false;
}

std::string lower(std::string s) {
  // The lambda takes unsigned char because std::tolower is undefined for negative char values,
  // which non-ASCII bytes can be.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

// Numbers compare as numbers whatever their JSON kind (2 == 2.0).
bool same(const Json& a, const Json& b) {
  if (a.is_number() && b.is_number()) return a.get<double>() == b.get<double>();
  return a == b;
}

}  // namespace

bool knownComparison(const std::string& compare) {
  return std::find(std::begin(kComparisons), std::end(kComparisons), compare) != std::end(kComparisons);
}

// Returns at the first fault found. readRule puts the rule in front of the text and the measure's
// type behind it.
std::string limitProblem(const std::string& compare, MeasureType type, const Json& limit) {
  if (isOrdering(compare)) {
    if (type != MeasureType::Number) return "'" + compare + "' compares numbers, and this measure is " + typeName(type);
    if (!limit.is_number()) return "the limit of '" + compare + "' must be a number";
    return "";
  }
  if (compare == "==" || compare == "!=") {
    if (!fitsType(type, limit)) return std::string("the limit must be ") + typeName(type);
    return "";
  }
  if (compare == "in" || compare == "not-in") {
    if (!limit.is_array() || limit.empty()) return "the limit of '" + compare + "' must be a non-empty list";
    for (const auto& item : limit)
      if (!fitsType(type, item)) return std::string("every item of the limit must be ") + typeName(type);
    return "";
  }
  if (compare == "contains") {
    if (type != MeasureType::String) return std::string("'contains' looks into strings, and this measure is ") + typeName(type);
    if (limit.is_string()) return "";
    if (!limit.is_array() || limit.empty()) return "the limit of 'contains' must be a string or a non-empty list of strings";
    for (const auto& item : limit)
      if (!item.is_string()) return "every item of the limit must be a string";
    return "";
  }
  return "unknown comparison '" + compare + "'";
}

bool passes(const std::string& compare, const Json& value, const Json& limit) {
  if (isOrdering(compare)) {
    if (!value.is_number() || !limit.is_number()) return false;
    const double v = value.get<double>(), l = limit.get<double>();
    if (compare == "<") return v < l;
    if (compare == "<=") return v <= l;
    if (compare == ">") return v > l;
    return v >= l;
  }
  if (compare == "==") return same(value, limit);
  // Without the null test a missing value would count as different from the limit and pass.
  if (compare == "!=") return !value.is_null() && !same(value, limit);
  if (compare == "in" || compare == "not-in") {
    // Tested before the search for the same reason: null is in no list, so "not-in" would pass.
    if (value.is_null() || !limit.is_array()) return false;
    const bool found = std::any_of(limit.begin(), limit.end(), [&](const Json& item) { return same(value, item); });
    return compare == "in" ? found : !found;
  }
  if (compare == "contains") {
    if (!value.is_string()) return false;
    const std::string text = lower(value.get<std::string>());
    // Ignores case on both sides, so the item "srgb" is found in "sRGB IEC61966-2.1".
    auto has = [&](const Json& item) {
      return item.is_string() && text.find(lower(item.get<std::string>())) != std::string::npos;
    };
    if (limit.is_string()) return has(limit);
    // One matching item of the list is enough.
    return std::any_of(limit.begin(), limit.end(), has);
  }
  return false;
}

}  // namespace photoline::verdict
