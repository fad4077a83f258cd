// Write the batch report of a file of check lines, one JSON object a line
// (blank lines skipped).
#include <fstream>

#include "common/json.h"
#include "report.h"

namespace photoline::report {

ReportResult writeReportFromFile(const std::string& checkFile, const std::string& outDir, const ReportOptions& options) {
  std::ifstream in(checkFile, std::ios::binary);
  if (!in) return failedReport("cannot read " + checkFile);
  std::vector<Json> lines;
  std::string text;
  for (std::size_t number = 1; std::getline(in, text); ++number) {
    if (text.find_first_not_of(" \t\r") == std::string::npos) continue;
    Json line;
    try {
      line = parseJson(text);
    } catch (const Json::parse_error& e) {
      return failedReport(checkFile + ": line " + std::to_string(number) + " is not JSON: " + e.what());
    }
    if (!line.is_object()) return failedReport(checkFile + ": line " + std::to_string(number) + " is not a JSON object");
    lines.push_back(std::move(line));
  }
  return writeReport(lines, outDir, options);
}

}  // namespace photoline::report
