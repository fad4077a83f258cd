#pragma once
// Internals of the batch report: thumbnails, the page's data, and the page itself.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "BatchReport/BatchReport.h"

namespace photoline::report {

using Json = nlohmann::ordered_json;

// A report that could not be written, for this reason.
inline ReportResult failedReport(const std::string& message) {
  ReportResult r;
  r.error = message;
  return r;
}

// A thumbnail of an image file, written as outDir/name with the suite's
// downsampler (copied at its own size when it is already small enough).
struct Thumbnail {
  bool ok = false;
  int width = 0, height = 0;  // of the source image
  bool blank = false;         // every pixel nearly white: nothing was cut out
};
Thumbnail makeThumbnail(const std::string& source, const std::string& outFile, int side);

// What the page shows of one check line (the thumbnail files already named);
// a line of photoline prepare also has its written file's thumbnail (`prepared`).
Json photoData(const Json& line, std::size_t index, const Thumbnail& thumb, const std::string& thumbFile,
               const std::vector<std::pair<Thumbnail, std::string>>& variants,
               const std::pair<Thumbnail, std::string>& prepared = {});

// The check lines of a file: each line's number there, the lines left out
// (too deep) with why, or the error that stops the report (a file that cannot
// be read, a line that is no JSON object).
struct CheckLines {
  std::vector<Json> lines;
  std::vector<std::size_t> numbers;
  std::vector<std::pair<std::size_t, std::string>> skipped;
  std::string error;
};
CheckLines readCheckLines(const std::string& checkFile);

// writeReport of lines read from a file: line i is line lineNumbers[i] there
// (i + 1 when not given); `skipped` holds the lines already left out.
ReportResult writeReportOfLines(const std::vector<Json>& checkLines, const std::vector<std::size_t>& lineNumbers,
                                std::vector<std::pair<std::size_t, std::string>> skipped, const std::string& outDir,
                                const ReportOptions& options);

// What is wrong with a check line's types ("verdict.pass: expected true or
// false, got a string"), "" when the report can read every value it shows.
std::string lineProblem(const Json& line);

// The cut-out result files of a line by variant (1..4), "" where there is none.
std::vector<std::string> variantFiles(const Json& line);

// A file of the folder's assets/ as built into the library ("" for none).
std::string_view embeddedAsset(std::string_view name);

// The page's fixed files: the built-in ones, or those a template folder holds
// in their place (error says why a template cannot be used).
struct PageFiles {
  std::string index, css, js;
  std::string error;
};
PageFiles pageFiles(const std::string& templateDir);

}  // namespace photoline::report
