// The report of a watched OUTDIR: every filed photo's line, with the photo
// where it was filed.
#include "BatchReport/BatchReport.h"
#include "common/json_bytes.h"
#include "common/json_escapes.h"
#include "hot_folder.h"

namespace photoline::hot_folder {
namespace {

using Json = nlohmann::ordered_json;

void restoreStrings(Json& value, std::string (*fn)(const std::string&)) {
  if (value.is_string()) {
    value = fn(value.get_ref<const std::string&>());
  } else if (value.is_structured()) {
    for (auto& item : value.items()) restoreStrings(item.value(), fn);
  }
}

// A line as the report reads it; a name that is no UTF-8 comes as \udcXY escapes.
bool parseLine(const std::string& text, Json& line) {
  std::string marked;
  try {
    if (markEscapedBytes(text, marked)) {
      line = Json::parse(marked);
      restoreStrings(line, restoreEscapedBytes);
    } else {
      line = Json::parse(text);
    }
    return line.is_object();
  } catch (const Json::parse_error&) {
  }
  try {
    line = Json::parse(shieldStrayBytes(text));
    restoreStrings(line, unshieldStrayBytes);
    return line.is_object();
  } catch (const Json::parse_error&) {
    return false;
  }
}

}  // namespace

bool writeReportOf(const std::string& outDir, std::string* why) {
  std::vector<Json> lines;
  Journal::forEach(outDir + "/journal", [&](JournalEntry& record) {
    if (record.step != Step::kChecked) return;
    Json line;
    if (!parseLine(record.line, line)) return;
    line["path"] = outDir + "/" + record.filedAs;
    lines.push_back(std::move(line));
  });
  const report::ReportResult r = report::writeReport(lines, outDir + "/report", {});
  if (!r.ok && why) *why = r.error;
  return r.ok;
}

}  // namespace photoline::hot_folder
