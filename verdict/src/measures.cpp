// The measures a rule can name: every scalar value of a check line by its key
// path, and a few measures derived from them.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <vector>

#include "verdict.h"

namespace photoline::verdict {
namespace {

using T = MeasureType;

}  // namespace

// The list is what makes a key path usable in a rule: findMeasure looks here, and a value present
// on the check line but not listed counts as an unknown measure, which evaluateVerdict fails.
const std::vector<MeasureSpec>& keyPathMeasures() {
  static const std::vector<MeasureSpec> paths = [] {
    struct Check {
      const char* key;
      std::vector<std::pair<const char*, T>> fields;
    };
    // Fields may hold dots themselves: "info" with "profile.name" becomes "info.profile.name",
    // which atPath follows through three levels while fromCheck looks only at "info".
    const std::vector<Check> checks = {
        {"complexity", {{"result", T::Number}, {"cornerScore", T::Number}}},
        {"plainBackground", {{"score", T::Number}}},
        {"grade",
         {{"found", T::Number}, {"transparent", T::Number}, {"red", T::Number}, {"green", T::Number},
          {"blue", T::Number}, {"varianceRed", T::Number}, {"varianceGreen", T::Number},
          {"varianceBlue", T::Number}, {"grade", T::Number}, {"top", T::Number}, {"bottom", T::Number},
          {"left", T::Number}, {"right", T::Number}}},
        {"backgroundRate",
         {{"result", T::Number}, {"setParams", T::Bool}, {"rate", T::Number}, {"R", T::Number},
          {"G", T::Number}, {"B", T::Number}, {"isTrans", T::Bool}}},
        {"bagMargins",
         {{"result", T::Number}, {"left", T::Number}, {"top", T::Number}, {"right", T::Number},
          {"bottom", T::Number}}},
        {"focus", {{"grade", T::Number}}},
        {"border", {{"result", T::Number}, {"found", T::Bool}}},
        {"exposure", {{"result", T::Number}, {"over", T::Number}, {"under", T::Number}}},
        {"skin", {{"result", T::Number}, {"hasSkin", T::Bool}, {"skinPercent", T::Number}}},
        {"info",
         {{"width", T::Number}, {"height", T::Number}, {"channels", T::Number}, {"interlace", T::Number},
          {"jpegProbeValue", T::Number}, {"bitDepth", T::Number}, {"bitsPerPixel", T::Number},
          {"reserved1", T::Number}, {"colorType", T::Number}, {"profile.status", T::Number},
          {"profile.name", T::String}, {"reserved2", T::Number}, {"transparent", T::Bool},
          {"status", T::Number}}},
        {"listing",
         {{"product.found", T::Bool}, {"product.whole", T::Bool}, {"product.touchesEdge", T::Bool},
          {"product.x", T::Number}, {"product.y", T::Number}, {"product.width", T::Number},
          {"product.height", T::Number}, {"product.fill", T::Number}, {"product.area", T::Number},
          {"product.source", T::String}, {"product.quality", T::Number}, {"backdrop.pureWhite", T::Number},
          {"backdrop.nearWhite", T::Number}, {"backdrop.atLeast253", T::Number}, {"backdrop.shadow", T::Number},
          {"backdrop.summary", T::String}, {"frame.found", T::Bool}, {"frame.width", T::Number},
          {"frame.sides", T::Number}, {"sharpness.value", T::Number}, {"sharpness.scale", T::Number},
          {"overlays.found", T::Bool}, {"colour.embedded", T::Bool}, {"colour.srgb", T::Bool},
          {"colour.kind", T::String}, {"colour.description", T::String}, {"decode.complete", T::Bool},
          {"decode.warning", T::String}, {"overlays.logo", T::Bool}, {"overlays.candidates", T::Number},
          {"colour.deltaE", T::Number}, {"sharpness.edgeWidth", T::Number}, {"sharpness.edgeScale", T::Number},
          {"sharpness.edges", T::Number}}},
        {"watermark", {{"result", T::Number}}},
        {"cutout", {{"result", T::Number}}},
    };
    // The photo's path sits at the top of the line and belongs to no check, so it is added without
    // a prefix.
    std::vector<MeasureSpec> all{{"path", T::String}};
    for (const auto& c : checks)
      for (const auto& [field, type] : c.fields) all.push_back({std::string(c.key) + "." + field, type});
    return all;
  }();
  return paths;
}

// A name added here also needs its branch in readMeasure; without one it would be read as a key
// path and normally come back absent.
const std::vector<MeasureSpec>& derivedMeasures() {
  static const std::vector<MeasureSpec> measures = {
      {"longestSide", T::Number}, {"shortestSide", T::Number}, {"fill", T::Number},
      {"colourProfile", T::String}, {"format", T::String},
  };
  return measures;
}

namespace {

// The value at a dotted key path, or null.
Json atPath(const Json& line, const std::string& path) {
  // Walks by pointer, so only the value found at the end is copied.
  const Json* node = &line;
  std::size_t start = 0;
  for (;;) {
    const std::size_t dot = path.find('.', start);
    const std::string key = path.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
    // A path that goes deeper than the line does, such as through a string or null, ends as null
    // instead of throwing.
    if (!node->is_object()) return nullptr;
    const auto it = node->find(key);
    if (it == node->end()) return nullptr;
    node = &*it;
    if (dot == std::string::npos) return *node;
    start = dot + 1;
  }
}

// The check a key path belongs to, as measured on this line.
Measured fromCheck(const Json& line, const std::string& check) {
  Measured m;
  // An error on the whole line outranks the checks, and its text becomes the value shown with the
  // failed rule.
  if (line.contains("error")) {  // the photo itself could not be read
    m.failed = true;
    m.value = line["error"].is_string() ? line["error"] : Json("error");
    return m;
  }
  const auto it = line.find(check);
  // Absent is kept apart from failed: skipWhenAbsent lets a rule pass over a check that did not
  // run, but not over one that ran and reported an error.
  if (it == line.end()) {
    m.absent = true;
    return m;
  }
  if (it->is_object() && it->contains("error")) {
    m.failed = true;
    m.value = (*it)["error"].is_string() ? (*it)["error"] : Json("error");
  }
  return m;
}

// A value of the line, failing when its check failed.
Measured readPath(const Json& line, const std::string& path) {
  Measured m = fromCheck(line, path.substr(0, path.find('.')));
  // When the check ran but lacks this field the value is null with neither flag set, which
  // skipWhenAbsent also skips.
  if (!m.failed && !m.absent) m.value = atPath(line, path);
  return m;
}

bool isNumber(const Json& v) { return v.is_number(); }

Measured sides(const Json& line, bool longest) {
  const Measured w = readPath(line, "info.width"), h = readPath(line, "info.height");
  // Testing the width is enough, as both sides come from the "info" check and fail or go missing
  // together.
  if (w.failed || w.absent) return w;
  if (!isNumber(w.value) || !isNumber(h.value)) return {};
  const double a = w.value.get<double>(), b = h.value.get<double>();
  Measured m;
  // Stored as an integer, so a 4000 x 3000 photo yields 4000 or 3000.
  m.value = static_cast<std::int64_t>(longest ? std::max(a, b) : std::min(a, b));
  return m;
}

// Guards the get<double>() calls, which throw on null or text.
bool allNumbers(std::initializer_list<const Json*> values) {
  for (const Json* v : values)
    if (!isNumber(*v)) return false;
  return true;
}

}  // namespace

// Prefers the margins of the grade check and falls back to bagMargins when grade is missing,
// failed, found nothing or holds unusable numbers. The result is [left, top, right, bottom], the
// order fill relies on.
Measured readMargins(const Json& line) {
  const Json& grade = line.contains("grade") ? line["grade"] : Json();
  if (!line.contains("error") && grade.is_object() && !grade.contains("error") && grade.value("found", 0) == 1) {
    const Json l = atPath(grade, "left"), t = atPath(grade, "top"), r = atPath(grade, "right"), b = atPath(grade, "bottom");
    if (allNumbers({&l, &t, &r, &b}) && l.get<double>() >= 0 && t.get<double>() >= 0 && r.get<double>() >= 1 &&
        b.get<double>() >= 1) {
      Measured m;
      // Right and bottom are stored one lower than grade gives them: 41 becomes 40, and the
      // minimum of 1 tested above becomes 0, never negative.
      m.value = {l.get<std::int64_t>(), t.get<std::int64_t>(), r.get<std::int64_t>() - 1, b.get<std::int64_t>() - 1};
      return m;
    }
  }
  // Read mainly for its status: a failed or absent bagMargins check is passed on as it is.
  Measured m = readPath(line, "bagMargins.left");
  if (m.failed || m.absent) return m;
  const Json l = atPath(line, "bagMargins.left"), t = atPath(line, "bagMargins.top"),
             r = atPath(line, "bagMargins.right"), b = atPath(line, "bagMargins.bottom");
  m.value = nullptr;
  if (!allNumbers({&l, &t, &r, &b})) return m;
  // Four zeros mean no product in this branch, so the value stays null; zero margins from grade
  // are kept.
  if (l == 0 && t == 0 && r == 0 && b == 0) return m;
  m.value = Json::array();
  // Negative margins are raised to 0.
  for (const Json* v : {&l, &t, &r, &b}) m.value.push_back(std::max<std::int64_t>(0, v->get<std::int64_t>()));
  return m;
}

namespace {

// How far the product reaches across the frame, as a share of the frame, in
// the direction where it reaches farthest: 1 - (left + right) / width or
// 1 - (top + bottom) / height from the product's margins, whichever is
// larger, rounded to three decimals; null when no product was found.
Measured fill(const Json& line) {
  const Measured size = readPath(line, "info.width");
  if (size.failed || size.absent) return size;
  Measured m = readMargins(line);
  if (m.failed || m.absent || m.value.is_null()) return m;
  const Json box = m.value;
  // Cleared after the copy, so an unusable frame size returns null rather than the margins.
  m.value = nullptr;
  const Json w = atPath(line, "info.width"), h = atPath(line, "info.height");
  if (!allNumbers({&w, &h}) || w.get<double>() <= 0 || h.get<double>() <= 0) return m;
  const double width = w.get<double>(), height = h.get<double>();
  const double across = std::clamp(1.0 - (box[0].get<double>() + box[2].get<double>()) / width, 0.0, 1.0);
  const double down = std::clamp(1.0 - (box[1].get<double>() + box[3].get<double>()) / height, 0.0, 1.0);
  // On a 2000 x 1000 frame, margins [300, 100, 300, 50] give 0.7 across and 0.85 down, so 0.85.
  // Rounding comes before the rule's comparison: 0.8496 meets a limit of 0.85.
  m.value = std::round(std::max(across, down) * 1000.0) / 1000.0;
  return m;
}

// The colour profile's name, "none" when the file carries none.
Measured colourProfile(const Json& line) {
  Measured m = readPath(line, "info.profile.name");
  // Only an empty name becomes "none"; a missing one stays null, meaning not measured.
  if (m.value.is_string() && !m.failed && m.value.get<std::string>().empty()) m.value = "none";
  return m;
}

// The file format by the photo's file name: "jpeg" (.jpg, .jpeg, .jpe), else the
// extension in lower case ("png", "tiff" for .tif too; "" without one).
Measured format(const Json& line) {
  // Works from the path alone, so the format is known even when the line carries an error.
  Measured m;
  if (!line.contains("path") || !line["path"].is_string()) return m;
  const std::string path = line["path"].get<std::string>();
  const std::size_t slash = path.find_last_of('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const std::size_t dot = name.find_last_of('.');
  // The folder is cut off first so that a dot in "shots.v2/photo" is not taken for an extension,
  // and a leading dot as in ".png" does not count either. The resulting "" is a measured value, so
  // skipWhenAbsent does not skip it.
  std::string ext = dot == std::string::npos || dot == 0 ? "" : name.substr(dot + 1);
  // The unsigned char matters: std::tolower is undefined for negative values, which bytes beyond
  // ASCII can be.
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  if (ext == "jpg" || ext == "jpe") ext = "jpeg";
  if (ext == "tif") ext = "tiff";
  m.value = ext;
  return m;
}

}  // namespace

// Matches the exact spelling, case included. The pointer leads into the static lists and stays
// valid, so callers need not copy the spec.
const MeasureSpec* findMeasure(const std::string& name) {
  for (const auto* list : {&keyPathMeasures(), &derivedMeasures()})
    for (const auto& spec : *list)
      if (spec.name == name) return &spec;
  return nullptr;
}

Measured readMeasure(const MeasureSpec& spec, const Json& line) {
  if (spec.name == "longestSide") return sides(line, true);
  if (spec.name == "shortestSide") return sides(line, false);
  if (spec.name == "fill") return fill(line);
  if (spec.name == "colourProfile") return colourProfile(line);
  if (spec.name == "format") return format(line);
  // Bypasses fromCheck, which would fail the path on a line with an error.
  if (spec.name == "path") {
    Measured m;
    m.value = atPath(line, "path");
    return m;
  }
  return readPath(line, spec.name);
}

const char* typeName(MeasureType type) {
  switch (type) {
    case T::Number: return "a number";
    case T::Bool: return "true or false";
    case T::String: return "a string";
  }
  // Reached only by a value outside the three cases.
  return "";
}

}  // namespace photoline::verdict
