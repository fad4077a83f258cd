// photoline report: the batch report site of a file of check lines, and the
// same written at the end of `photoline check --report DIR`.
#ifdef PHOTOLINE_HAS_BatchReport
#include <iostream>
#include <optional>

#include "BatchReport/BatchReport.h"
#include "cli.h"
#include "commands.h"

namespace photoline::cli {
namespace {

int runReport(const Args& args) {
  // CHECK.jsonl -o DIR or --out DIR.
  const std::vector<std::string>& inputs = args.positional;
  const std::optional<std::string> dir = args.value("out");
  if (!dir || dir->empty()) throw UsageError("-o DIR names the report's folder");
  if (inputs.size() != 1) throw UsageError("one file of check lines");
  const report::ReportResult r = report::writeReportFromFile(inputs[0], *dir, {});
  if (!r.ok) throw InputError(r.error);
  emit(Json::object().set("report", r.indexPath).set("photos", r.photos));
  if (r.skipped.empty()) return kExitOk;
  // Lines the report could not show: counted and named, and the exit code says so.
  std::cerr << "photoline report: skipped " << r.skipped.size() << (r.skipped.size() == 1 ? " line" : " lines")
            << " of " << inputs[0] << "\n";
  for (const std::string& s : r.skipped) std::cerr << "photoline report: " << inputs[0] << ": " << s << "\n";
  return kExitInputError;
}

}  // namespace

bool writeCheckReport(const std::vector<nlohmann::ordered_json>& lines, const std::string& dir, const char* command) {
  const report::ReportResult r = report::writeReport(lines, dir, {});
  if (!r.ok) {
    std::cerr << "photoline " << command << ": " << r.error << "\n";
    return false;
  }
  std::cerr << "photoline " << command << ": report of " << r.photos << " photos in " << r.indexPath << "\n";
  return true;
}

Command reportCommand() {
  return {"report",
          "CHECK.jsonl -o|--out DIR",
          "a static report site of check lines (index.html, thumbnails, cut-out variants), opened from disk",
          {{"out", true, 'o', "DIR", "the folder the report is written into (made when missing)"}},
          1,
          1,
          runReport,
          {{"report", "string", "the page to open: DIR/index.html"},
           {"photos", "integer", "photos in the report (one card each)"}},
          "Read photo and cut-out paths as the check lines give them: run it where check ran.",
          "  $ photoline report photos.jsonl -o site\n  {\"report\": \"site/index.html\", \"photos\": 40}"};
}

const CommandRegistration kReportCommand{200, reportCommand};

}  // namespace photoline::cli
#endif  // PHOTOLINE_HAS_BatchReport
