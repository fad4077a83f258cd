// photoline report: the batch report site of a file of check lines, and the
// same written at the end of `photoline check --report DIR`.
#include <iostream>
#include <optional>

#include "BatchReport/BatchReport.h"
#include "cli.h"
#include "commands.h"

namespace photoline::cli {
namespace {

// --template DIR: a studio's own page for the report.
std::string templateOption(const Args& args) {
  // An absent option becomes "", the value that stands for no folder of one's own in
  // ReportOptions. A folder given as empty, such as --template=, is refused here, since it would
  // otherwise look the same as leaving the option out.
  const auto dir = args.value("template");
  if (dir && dir->empty()) throw UsageError("--template needs a folder");
  return dir.value_or("");
}

// Prints the result line before any skipped lines, so a report that was written with gaps still
// gives its path on standard output. The gaps show only on standard error and in the exit code.
int runReport(const Args& args) {
  // CHECK.jsonl -o DIR or --out DIR.
  const std::vector<std::string>& inputs = args.positional;
  // An option given as --out= arrives as an empty string, not as a missing value, so both cases
  // are tested before dir is dereferenced.
  const std::optional<std::string> dir = args.value("out");
  if (!dir || dir->empty()) throw UsageError("-o DIR names the report's folder");
  if (inputs.size() != 1) throw UsageError("one file of check lines");
  report::ReportOptions options;
  options.templateDir = templateOption(args);
  const report::ReportResult r = report::writeReportFromFile(inputs[0], *dir, options);
  // Throwing here ends the run before the result line, so a failed report never prints a path.
  if (!r.ok) throw InputError(r.error);
  emit(Json{{"report", r.indexPath}, {"photos", r.photos}});
  if (r.skipped.empty()) return kExitOk;
  // Lines the report could not show: counted and named, and the exit code says so.
  std::cerr << "photoline report: skipped " << r.skipped.size() << (r.skipped.size() == 1 ? " line" : " lines")
            << " of " << inputs[0] << "\n";
  for (const std::string& s : r.skipped) std::cerr << "photoline report: " << inputs[0] << ": " << s << "\n";
  return kExitInputError;
}

// Builds the report from check lines held in memory and answers with a bool instead of throwing,
// which leaves the consequence to the caller. Both outcomes go to standard error under the calling
// command's name, so standard output gets nothing from here.
bool writeCheckReport(const std::vector<Json>& lines, const std::string& dir, const std::string& templateDir,
                      const char* command) {
  report::ReportOptions options;
  options.templateDir = templateDir;
  const report::ReportResult r = report::writeReport(lines, dir, options);
  if (!r.ok) {
    std::cerr << "photoline " << command << ": " << r.error << "\n";
    return false;
  }
  std::cerr << "photoline " << command << ": report of " << r.photos << " photos in " << r.indexPath << "\n";
  return true;
}

}  // namespace

Command reportCommand() {
  return {"report",
          "CHECK.jsonl -o|--out DIR",
          "a static report site of check lines (index.html, thumbnails, cut-out variants), opened from disk",
          {{"out", true, 'o', "DIR", "the folder the report is written into (made when missing)"},
           {"template", true, 0, "DIR", "a studio's own page: each of index.html, report.css and report.js in DIR "
                                        "replaces the built-in one (copies in <datadir>/photoline/report); its "
                                        "index.html keeps the built-in Content-Security-Policy"}},
          1,
          1,
          runReport,
          {{"report", "string", "the page to open: DIR/index.html"},
           {"photos", "integer", "photos in the report (one card each)"}},
          "Read photo and cut-out paths as the check lines give them: run it where check ran.",
          "  $ photoline report photos.jsonl -o site\n  {\"report\": \"site/index.html\", \"photos\": 40}"};
}

const CommandRegistration kReportCommand{200, reportCommand};
// Hands over the function itself, so its signature has to stay in step with what
// ReportWriterRegistration accepts.
const ReportWriterRegistration kReportWriter{writeCheckReport};

}  // namespace photoline::cli
