// The values of a check line the report reads, each of the type the check
// writes: a line from a file can hold anything, and a value of another type
// is said with its key path instead of being taken apart on a worker thread.
#include "report.h"

namespace photoline::report {
namespace {

enum class Want { Text, Flag, Number, NumberOrNull, Object, List };

const char* wanted(Want want) {
  switch (want) {
    case Want::Text: return "a string";
    case Want::Flag: return "true or false";
    case Want::Number: return "a number";
    case Want::NumberOrNull: return "a number or null";
    case Want::Object: return "an object";
    case Want::List: return "a list";
  }
  return "";
}

const char* kindOf(const Json& v) {
  switch (v.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return "true or false";
    case Json::value_t::string: return "a string";
    case Json::value_t::array: return "a list";
    case Json::value_t::object: return "an object";
    case Json::value_t::binary: return "binary data";
    default: return "a number";
  }
}

bool fits(const Json& v, Want want) {
  switch (want) {
    case Want::Text: return v.is_string();
    case Want::Flag: return v.is_boolean();
    case Want::Number: return v.is_number();
    case Want::NumberOrNull: return v.is_number() || v.is_null();
    case Want::Object: return v.is_object();
    case Want::List: return v.is_array();
  }
  return false;
}

struct Expected {
  const char* path;  // dotted key path; each step but the last an object
  Want want;
};

// Checks that failed hold {"error": ...} instead of their keys; their
// missing keys are fine, as is a missing check.
const Expected kExpected[] = {
    {"path", Want::Text},
    {"output", Want::Text},
    {"verdict", Want::Object},
    {"verdict.pass", Want::Flag},
    {"verdict.failed", Want::List},
    {"cutout", Want::Object},
    {"cutout.results", Want::List},
    {"grade", Want::Object},
    {"grade.found", Want::Number},
    {"grade.grade", Want::NumberOrNull},
    {"grade.left", Want::NumberOrNull},
    {"grade.top", Want::NumberOrNull},
    {"grade.right", Want::NumberOrNull},
    {"grade.bottom", Want::NumberOrNull},
    {"bagMargins", Want::Object},
    {"info", Want::Object},
    {"info.profile", Want::Object},
    {"focus", Want::Object},
    {"plainBackground", Want::Object},
    {"backgroundRate", Want::Object},
    {"exposure", Want::Object},
    {"border", Want::Object},
    {"skin", Want::Object},
};

}  // namespace

std::string lineProblem(const Json& line) {
  for (const Expected& e : kExpected) {
    const std::string path = e.path;
    const Json* node = &line;
    std::size_t start = 0;
    bool present = true;
    for (;;) {
      const std::size_t dot = path.find('.', start);
      const auto it = node->find(path.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
      if (it == node->end()) {
        present = false;
        break;
      }
      node = &*it;
      if (dot == std::string::npos) break;
      start = dot + 1;
      if (!node->is_object()) {  // the step above was checked already
        present = false;
        break;
      }
    }
    if (present && !fits(*node, e.want)) return path + ": expected " + wanted(e.want) + ", got " + kindOf(*node);
  }
  return "";
}

}  // namespace photoline::report
