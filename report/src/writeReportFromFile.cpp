// Write the batch report of a file of check lines, one JSON object a line
// (blank lines skipped).
#include <fstream>

#include "common/json_bytes.h"
#include "common/json_escapes.h"
#include "report.h"

namespace photoline::report {
namespace {

// Strings read from shielded or marked text get their bytes back through fn.
void restoreStrings(Json& value, std::string (*fn)(const std::string&)) {
  if (value.is_string()) {
    value = fn(value.get_ref<const std::string&>());
  } else if (value.is_structured()) {
    for (auto& item : value.items()) restoreStrings(item.value(), fn);
  }
}

}  // namespace

ReportResult writeReportFromFile(const std::string& checkFile, const std::string& outDir, const ReportOptions& options) {
  std::ifstream in(checkFile, std::ios::binary);
  if (!in) return failedReport("cannot read " + checkFile);
  std::vector<Json> lines;
  std::string text;
  for (std::size_t number = 1; std::getline(in, text); ++number) {
    if (text.find_first_not_of(" \t\r") == std::string::npos) continue;
    Json line;
    try {
      // A name that is no UTF-8 comes as \udcXY escapes, which the parser refuses alone.
      std::string marked;
      if (markEscapedBytes(text, marked)) {
        line = Json::parse(marked);
        restoreStrings(line, restoreEscapedBytes);
      } else {
        line = Json::parse(text);
      }
    } catch (const Json::parse_error& e) {
      // A photo name that is not UTF-8 stands in the line as its bytes.
      const std::string shielded = shieldStrayBytes(text);
      bool read = false;
      if (shielded != text) {
        try {
          line = Json::parse(shielded);
          restoreStrings(line, unshieldStrayBytes);
          read = true;
        } catch (const Json::parse_error&) {
        }
      }
      if (!read) return failedReport(checkFile + ": line " + std::to_string(number) + " is not JSON: " + e.what());
    }
    if (!line.is_object()) return failedReport(checkFile + ": line " + std::to_string(number) + " is not a JSON object");
    lines.push_back(std::move(line));
  }
  return writeReport(lines, outDir, options);
}

}  // namespace photoline::report
