// What a card shows of one check line: names, verdict, the product box, the
// key measurements and the cut-out variants.
#include <cmath>

#include "RuleBook/RuleBook.h"
#include "common/paths.h"
#include "report.h"

namespace photoline::report {
namespace {

// Looks up line[check][key] without throwing: a missing check, a check that is not an object and a
// missing key all give the one shared null. The result is a reference into the line, or to that
// static null, so it must not outlive the line.
const Json& at(const Json& line, const char* check, const char* key) {
  static const Json kNull;
  const auto c = line.find(check);
  if (c == line.end() || !c->is_object()) return kNull;
  const auto v = c->find(key);
  return v == c->end() ? kNull : *v;
}

// Three decimals keep the data file short: 0.12345 becomes 123.45, rounds to 123 and is written as
// 0.123. Integers, booleans, strings and null pass through unchanged, so a missing measure stays
// null and the page shows it as "-".
Json rounded(const Json& v) {
  if (!v.is_number_float()) return v;
  return std::round(v.get<double>() * 1000.0) / 1000.0;
}

}  // namespace

// Places each result by the digit in its file name, not by its position in the list, so a variant
// that was not written leaves its own slot empty and the others keep their numbers.
// "out/result3_a.png" goes to files[2] with its full path. There are four slots even when the line
// has no cutout; if two names carry the same digit, the later one wins.
std::vector<std::string> variantFiles(const Json& line) {
  std::vector<std::string> files(4);
  const Json& results = at(line, "cutout", "results");
  if (!results.is_array()) return files;
  for (const auto& r : results) {
    if (!r.is_string()) continue;
    const std::string name = fileNameOf(r.get<std::string>());
    // result1_<photo> .. result4_<photo>
    if (name.size() > 7 && name.compare(0, 6, "result") == 0 && name[7] == '_' && name[6] >= '1' && name[6] <= '4')
      files[name[6] - '1'] = r.get<std::string>();
  }
  // Names that do not fit the pattern have been passed over without an error.
  return files;
}

Json photoData(const Json& line, std::size_t index, const Thumbnail& thumb, const std::string& thumbFile,
               const std::vector<std::pair<Thumbnail, std::string>>& variants,
               const std::pair<Thumbnail, std::string>& prepared) {
  Json p = Json::object();
  const std::string path = line.contains("path") && line["path"].is_string() ? line["path"].get<std::string>() : "";
  p["i"] = index;
  p["path"] = path;
  p["name"] = fileNameOf(path);
  p["error"] = line.contains("error") ? line["error"] : Json();
  // A photo that was read but not prepared, as against one that could not be read.
  p["refused"] = line.contains("refused") && line["refused"].is_boolean() && line["refused"].get<bool>();
  p["thumb"] = thumb.ok ? Json(thumbFile) : Json();
  p["w"] = thumb.width;
  p["h"] = thumb.height;
  // The product's margins as a box on the thumbnail, when they were measured.
  const Json box = thumb.width > 0 ? verdict::productMargins(line) : Json();
  p["box"] = box;
  if (const auto v = line.find("verdict"); v != line.end() && v->is_object()) {
    Json verdict = Json::object();
    verdict["pass"] = v->value("pass", false);
    verdict["failed"] = v->contains("failed") && (*v)["failed"].is_array() ? (*v)["failed"] : Json::array();
    p["verdict"] = verdict;
  } else {
    p["verdict"] = nullptr;
  }
  // A prepare line carries the check line of the file it wrote: the card
  // shows that file's measurements.
  const Json& measured = line.contains("file") && line["file"].is_object() ? line["file"] : line;
  p["m"] = {
      {"focus", rounded(at(measured, "focus", "grade"))},
      {"plain", rounded(at(measured, "plainBackground", "score"))},
      {"grade", rounded(at(measured, "grade", "grade"))},
      {"rate", rounded(at(measured, "backgroundRate", "rate"))},
      {"fill", verdict::measureOf("fill", measured)},
      {"side", verdict::measureOf("longestSide", measured)},
      {"under", rounded(at(measured, "exposure", "under"))},
      {"border", at(measured, "border", "found")},
      {"skin", rounded(at(measured, "skin", "skinPercent"))},
      {"profile", verdict::measureOf("colourProfile", measured)},
  };
  if (line.contains("output") && line["output"].is_string()) {
    p["prepared"] = prepared.first.ok ? Json{{"thumb", prepared.second}, {"path", line["output"]}}
                                      : Json{{"thumb", nullptr}, {"path", line["output"]}};
  }
  if (line.contains("cutout")) {
    Json cut = Json::array();
    for (const auto& [t2, file] : variants) {
      if (file.empty())
        cut.push_back(nullptr);
      else
        cut.push_back({{"thumb", file}, {"blank", t2.blank}});
    }
    p["cut"] = cut;
  }
  return p;
}

}  // namespace photoline::report
