#pragma once
// Internals of the rule book: the measures a rule can name, how a value
// compares with a limit, and the built-in profiles.
#include <string>
#include <vector>

#include "RuleBook/RuleBook.h"

namespace photoline::verdict {

enum class MeasureType { Number, Bool, String };

struct MeasureSpec {
  std::string name;
  MeasureType type;
};

// Key paths of the check line, by check, with the type of their value.
const std::vector<MeasureSpec>& keyPathMeasures();
// Measures that are not one key of the line.
const std::vector<MeasureSpec>& derivedMeasures();

// The measure of that name; nullptr when there is none.
const MeasureSpec* findMeasure(const std::string& name);

// A measure read from one check line.
struct Measured {
  Json value;           // number, bool or string; null when the line does not hold it
  bool absent = false;  // the check it comes from did not run (its key is missing)
  bool failed = false;  // the photo or that check failed: value is the error text
};

Measured readMeasure(const MeasureSpec& spec, const Json& line);

// The product's distances to the left, top, right and bottom edges, each at
// least 0. From the background grading when it found a background (its right
// and bottom count an object on the edge as 1), else from the bag margins
// (all four 0 there means no outline was found: null). A failed bag-margins
// check fails the measure.
Measured readMargins(const Json& line);

// Comparisons a rule can use, and whether a limit fits one on a measure of
// this type ("" when it does, else what is wrong).
bool knownComparison(const std::string& compare);
std::string limitProblem(const std::string& compare, MeasureType type, const Json& limit);

// Whether `value` passes `compare limit` (a value of the wrong type fails).
bool passes(const std::string& compare, const Json& value, const Json& limit);

const char* typeName(MeasureType type);

// The profiles that ship with the suite: name and JSON text.
struct BuiltinProfile {
  const char* name;
  const char* text;
};
const std::vector<BuiltinProfile>& builtinProfiles();

}  // namespace photoline::verdict
