// Judge a check line by a profile: every rule compares one measure with its
// limit; a rule whose check failed, or whose value is missing, fails.
#include <cmath>
#include <cstdio>

#include "verdict.h"

namespace photoline::verdict {

namespace {

// A reason may quote what was measured: "{listing.backdrop.summary}" stands for
// that measure's value on the line. Braces around anything else stay as written.
std::string quoted(const std::string& reason, const Json& line) {
  std::string out;
  std::size_t at = 0;
  for (;;) {
    const std::size_t open = reason.find('{', at);
    const std::size_t close = open == std::string::npos ? open : reason.find('}', open);
    if (close == std::string::npos) break;
    const std::string name = reason.substr(open + 1, close - open - 1);
    const MeasureSpec* spec = findMeasure(name);
    out += reason.substr(at, open - at);
    at = close + 1;
    if (spec == nullptr) {
      out += reason.substr(open, close + 1 - open);
      continue;
    }
    const Measured m = readMeasure(*spec, line);
    if (m.value.is_string()) out += m.value.get<std::string>();
    else if (m.value.is_null()) out += "not measured";
    else out += m.value.dump();
  }
  out += reason.substr(at);
  return out;
}

}  // namespace

Verdict evaluateVerdict(const Profile& profile, const Json& checkLine) {
  Verdict verdict;
  verdict.profile = profile.name;
  for (const auto& rule : profile.rules) {
    const MeasureSpec* spec = findMeasure(rule.measure);
    Measured m;
    if (spec != nullptr) {
      m = readMeasure(*spec, checkLine);
    } else {
      m.failed = true;  // a profile built in code may name anything
      m.value = "unknown measure '" + rule.measure + "'";
    }
    if (rule.skipWhenAbsent && (m.absent || (!m.failed && m.value.is_null()))) continue;
    if (!m.failed && !m.value.is_null() && passes(rule.compare, m.value, rule.limit)) continue;
    verdict.pass = false;
    verdict.failed.push_back({rule.name, m.value, rule.limit, quoted(rule.reason, checkLine)});
  }
  return verdict;
}

}  // namespace photoline::verdict
