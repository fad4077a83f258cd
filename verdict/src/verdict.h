#pragma once
// Internals of the rule book: the measures a rule can name and how a value
// compares with a limit.
#include <string>

#include "RuleBook/RuleBook.h"

namespace photoline::verdict {

enum class MeasureType { Number, Bool, String };

struct MeasureSpec {
  std::string name;
  MeasureType type;
};

// The measure of that name; nullptr when there is none.
const MeasureSpec* findMeasure(const std::string& name);

// A measure read from one check line.
struct Measured {
  Json value;           // number, bool or string; null when the line does not hold it
  bool absent = false;  // the check it comes from did not run (its key is missing)
  bool failed = false;  // the photo or that check failed: value is the error text
};

Measured readMeasure(const MeasureSpec& spec, const Json& line);

// Comparisons a rule can use, and whether a limit fits one on a measure of
// this type ("" when it does, else what is wrong).
bool knownComparison(const std::string& compare);
std::string limitProblem(const std::string& compare, MeasureType type, const Json& limit);

// Whether `value` passes `compare limit` (a value of the wrong type fails).
bool passes(const std::string& compare, const Json& value, const Json& limit);

const char* typeName(MeasureType type);

}  // namespace photoline::verdict
