#pragma once
// The batch report: a static site (index.html, its script, style, data and
// thumbnails) that shows the check lines of a batch at a glance, opened from
// disk without a server or any network request.
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "photoline/export.h"

namespace photoline::report {

struct ReportOptions {
  int thumbnailSide = 320;  // longer side of a photo's thumbnail, in pixels
  int variantSide = 160;    // longer side of a cut-out variant's thumbnail
  // A studio's own page: each of index.html, report.css and report.js this
  // folder holds replaces the built-in one (installed in
  // <datadir>/photoline/report, a starting point). Its index.html must keep
  // the built-in page's Content-Security-Policy. "": the built-in page.
  std::string templateDir;
};

struct ReportResult {
  bool ok = false;
  std::string error;       // what went wrong when ok is false
  std::size_t photos = 0;  // cards written
  std::string indexPath;   // outDir/index.html
  // Lines left out of the report, each named with why ("line 3: verdict.pass:
  // expected true or false, got a string"): a value of the wrong type, or
  // nesting deeper than any check line has.
  std::vector<std::string> skipped;
};

// Write the report of these check lines into outDir (made when missing; a
// link planted at outDir/thumbs is refused, never followed). A line whose
// values have the wrong types is left out and named in `skipped`.
// Photo and cut-out paths in the lines are read as given (relative to the
// current folder when relative). Files of an earlier report there are replaced.
PHOTOLINE_API ReportResult writeReport(const std::vector<nlohmann::ordered_json>& checkLines,
                                       const std::string& outDir, const ReportOptions& options);

// The same for a file of check lines (one JSON object per line, blank lines skipped);
// a line that is not a JSON object is an error naming the file and the line.
PHOTOLINE_API ReportResult writeReportFromFile(const std::string& checkFile, const std::string& outDir,
                                               const ReportOptions& options);

}  // namespace photoline::report
