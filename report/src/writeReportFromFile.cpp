// Write the batch report of a file of check lines.
#include "report.h"

namespace photoline::report {

ReportResult writeReportFromFile(const std::string& checkFile, const std::string& outDir, const ReportOptions& options) {
  CheckLines read = readCheckLines(checkFile);
  if (!read.error.empty()) return failedReport(read.error);
  return writeReportOfLines(read.lines, read.numbers, std::move(read.skipped), outDir, options);
}

}  // namespace photoline::report
