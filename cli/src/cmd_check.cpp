// photoline check: every single-photo check on many photos, one JSON line per
// photo in the order given, photos checked in parallel (common/batch schedules
// the decodes and the checks).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <thread>
#include <malloc.h>
#include <unistd.h>

#include <opencv2/core.hpp>

#include <iostream>
#include <optional>

#include "common/cpus.h"
#include "cli.h"
#include "commands.h"
#include "csv.h"
#include "help.h"
#include "output.h"
#include "screen.h"

namespace photoline::cli {
namespace {

bool profileGiven(const Args& args) { return args.value("profile").has_value(); }

// Some check gave {"error": ...} on a photo that could be read.
bool hasFailedCheck(const Json& line) {
  // Only objects count, so the top-level "error" of an unreadable photo, which is a plain string,
  // does not make this true, while {"grade": {"error": ...}} does.
  for (const auto& member : line)
    if (member.is_object() && member.contains("error")) return true;
  return false;
}

// The checks a line holds with these options, each with its command's keys.
std::vector<std::pair<std::string, std::vector<OutputKey>>> checkColumns(const BatchOptions& options, bool profile) {
  std::vector<std::pair<std::string, std::vector<OutputKey>>> columns;
  for (const auto& check : batchChecks()) {
    const std::string key = check.key;
    // These two checks need an option to have anything to do; without it they get no column. A
    // check that belongs to no command has no key list and is left out as well.
    if ((key == "watermark" && options.watermark.empty()) || (key == "cutout" && options.cutoutDir.empty())) continue;
    if (const Command* command = commandOfCheck(key)) columns.emplace_back(key, command->keys);
  }
  if (profile) columns.emplace_back("verdict", verdictKeys());
  return columns;
}

// Refuses wrong options first, before any photo is decoded, then loads the watermark, gathers the
// photos and hands them to checkPhotos. Its callback adds the verdict, keeps the line for the
// report and prints it. The exit code is settled only after the last photo.
int runCheck(const Args& args) {
  BatchOptions options;
  // An absent option and an empty one are told apart here, because an empty options.watermark
  // means that no mark is looked for. The folder of --cutout is handled the same way.
  if (const auto mark = args.value("mark")) {
    if (mark->empty()) throw UsageError("--mark needs a file");
    options.watermark = *mark;
  }
  if (const auto dir = args.value("cutout")) {
    if (dir->empty()) throw UsageError("--cutout needs a folder");
    options.cutoutDir = *dir;
  }
  std::optional<verdict::Profile> profile;
  if (const auto name = args.value("profile")) {
    profile = loadProfileOption(*name);
    // Comes before the CSV columns are worked out and the options are copied into the batch, so
    // what the profile changes reaches both.
    applyProfileOptions(*profile, options);
  }
  bool allPass = true;
  const std::string reportDir = args.value("report").value_or("");
  if (args.value("report") && reportDir.empty()) throw UsageError("--report needs a folder");
  const ReportWriter writeReport = reportWriter();
  // Asked now and not when the report is due, so a long batch is not run for a page that cannot be
  // written.
  if (!reportDir.empty() && writeReport == nullptr) throw UsageError("this build has no batch report");
  const std::string templateDir = args.value("template").value_or("");
  if (args.value("template") && (templateDir.empty() || reportDir.empty()))
    throw UsageError("--template needs a folder, and --report");
  std::vector<Json> reportLines;
  const unsigned cores = photoline::usableCpus();
  const int jobs = args.intValue("jobs", static_cast<int>(cores), 1, 1024);
  const std::string format = args.value("format").value_or("jsonl");
  if (format != "jsonl" && format != "csv") throw UsageError("--format must be jsonl or csv, not '" + format + "'");
  ScreenOptions screenOptions;
  screenOptions.logPath = args.value("log").value_or("");
  screenOptions.verbose = args.flag("verbose");
  screenOptions.quiet = args.flag("quiet");
  if (screenOptions.verbose && screenOptions.quiet) throw UsageError("--verbose and --quiet exclude each other");
  InputOptions inputOptions;
  inputOptions.recursive = args.flag("recursive");
  inputOptions.filesFrom = args.value("files-from").value_or("");
  inputOptions.nulSeparated = args.flag("null");
  if (inputOptions.nulSeparated && inputOptions.filesFrom.empty()) throw UsageError("-0 needs --files-from");
  if (args.positional.empty() && inputOptions.filesFrom.empty()) throw UsageError("missing input");

  // Must follow the last change to options and come before they are copied into the batch; a mark
  // loaded after that copy would not reach the checks.
  loadWatermark(options);

  const GatheredInputs gathered = gatherInputs(args.positional, inputOptions);
  screenOptions.skipped = gathered.skipped;
  // A problem with one input does not stop the batch: the photos that were found are still
  // checked, and the exit code tells of it at the end.
  for (const auto& problem : gathered.problems) std::cerr << "photoline check: " << problem << "\n";
  const std::vector<std::string>& photos = gathered.photos;
  const std::size_t total = photos.size();
  // Leaves before the header is written, so an empty batch prints nothing on standard output, in
  // CSV format too.
  if (total == 0) {
    std::cerr << "photoline check: no photos to check\n";
    return kExitInputError;
  }
  std::optional<std::vector<std::string>> csvHeader;
  // Rows are written as photos finish, so the columns have to be fixed from the options beforehand
  // and cannot depend on what the lines turn out to hold.
  if (format == "csv") csvHeader = csvColumns(checkColumns(options, profileGiven(args)));
  CheckBatch batch;
  batch.options = options;
  batch.jobs = static_cast<unsigned>(jobs);
  // Once a line is lost, no one hears of the rest: their checks are not run.
  batch.stop = [] { return standardOutputFailed(); };

  // Decoded photos come and go by the dozen: their buffers stay in the heap for
  // the next photo instead of being mapped and unmapped one by one (a tenth
  // fewer seconds, far fewer page faults; the batch's peak memory grows a little).
  mallopt(M_MMAP_THRESHOLD, 32 << 20);  // the largest glibc takes
  // 256 << 20 is 268435456 bytes, which fits an int. Both settings hold for the whole process and
  // are made before checkPhotos starts its work.
  mallopt(M_TRIM_THRESHOLD, 256 << 20);

  // Write lines in input order as soon as each one and all before it are done.
  BatchScreen screen(screenOptions, total);
  if (csvHeader) writeJsonLine(csvRow(*csvHeader));
  bool allRead = true;
  std::size_t passed = 0;
  // The callback runs on this thread, one photo at a time, so the counters and reportLines need no
  // lock. The verdict has to be added first, since the report's copy and the printed line are both
  // taken from the line after it.
  checkPhotos(photos, batch, [&](std::size_t, Json& line, bool unreadable) {
    allRead = allRead && !unreadable;
    if (profile) {
      // Called on its own and not inside the && below, which would skip it after the first failed
      // photo and leave later lines without a verdict.
      const bool pass = addVerdict(line, *profile);
      allPass = pass && allPass;
      passed += pass ? 1 : 0;
    }
    // The writer takes the whole batch at once, so the lines pile up in memory, but only when a
    // report was asked for.
    if (!reportDir.empty()) reportLines.push_back(inspect::exactValues(line));
    if (csvHeader) writeJsonLine(csvRow(csvFields(line, *csvHeader)));
    else emit(line);
    screen.itemDone(unreadable, hasFailedCheck(line));
  });
  // Every photo that did not pass counts as failed: 37 passes out of 40 give ", 37 passed, 3
  // failed". Without a profile the summary gets no such part.
  screen.finish(profileGiven(args) ? ", " + std::to_string(passed) + " passed, " +
                                         std::to_string(total - passed) + " failed"
                                   : std::string());
  if (!gathered.problems.empty()) return kExitInputError;
  if (!reportDir.empty() && !writeReport(reportLines, reportDir, templateDir, "check")) return kExitInputError;
  // Tested before the rules, so a batch with both an unreadable photo and a failed one ends in
  // kExitInputError, and kExitRulesFailed means that every photo was read. Without a profile
  // allPass stays true.
  if (!allRead) return kExitInputError;
  if (!allPass) return kExitRulesFailed;
  return kExitOk;
}

}  // namespace

// runCheck itself refuses a call that names neither a photo nor a list, because an empty argument
// list is valid with --files-from. The list of output keys is empty here: they are those of the
// single checks, which checkColumns collects from their commands.
Command checkCommand() {
  return {"check",
          "[options] PHOTO|FOLDER... | --files-from LIST",
          "every single-photo check on each photo, one line per photo in the order given",
          {{"jobs", true, 'j', "N", "photos checked at once, each job on one core, 1..1024; default: the CPUs this process may use (its affinity mask and CPU quota)"},
           {"recursive", false, 'r', "", "a folder stands for the image files in it and in every folder below it"},
           {"files-from", true, 0, "LIST", "also check the paths listed in the file LIST (- for standard input), one "
                                           "a line"},
           {"null", false, '0', "", "with --files-from: the paths are separated by NUL bytes (find -print0)"},
           {"mark", true, 0, "WATERMARK", "also look for this watermark (the watermark key)"},
           {"cutout", true, 0, "OUTDIR", "also cut every photo out into OUTDIR/<4-digit position>_<name> (the cutout "
                                         "key)"},
           {"profile", true, 0, "NAME|FILE", "add a pass/fail verdict by a rule profile (see photoline profiles); "
                                             "exit 3 when a photo fails it"},
           {"report", true, 0, "DIR", "also write a page of the batch into DIR (see photoline report)"},
           {"template", true, 0, "DIR", "with --report: the page's files from DIR (see photoline report)"},
           {"format", true, 0, "jsonl|csv", "jsonl (default): one JSON object a line; csv: a header row and one row "
                                            "per photo, keys flattened (grade.found), arrays as their count "
                                            "(skin.blobs)"},
           {"log", true, 0, "FILE", "write what the libraries and their helper programs print to FILE"},
           {"verbose", false, 'v', "", "show what the libraries print on standard error, as it comes"},
           {"quiet", false, 'q', "", "no progress line and no summary"}},
          0,
          -1,
          runCheck,
          {},
          "A folder stands for the image files in it (by extension), sorted by name; a folder with no images, an "
          "empty list and a path that does not exist are reported, and the exit code is then 1. Photos are "
          "checked in parallel and the lines still come in input order. A photo that cannot be read gets {\"path\", "
          "\"error\"}; a check that fails on a photo gets {\"error\": why} under its key and the batch goes on.\n\n"
          "On a terminal, standard error shows one progress line (photos done/total, rate, time left, photos with "
          "errors), and what the libraries print is kept off it (see --log and --verbose). Every batch ends with "
          "one summary line on standard error (at most 100 columns): photos, passed and failed (with --profile), "
          "unreadable, photos where a check gave an error, wall time and photos per second; then, when a folder "
          "held files that are not photos photoline reads, how many were skipped (--verbose names them). What the "
          "libraries print goes nowhere unless --log FILE or --verbose asks for it; -q leaves only errors. Exit "
          "codes: 0 every photo read, 1 an input gave no photo or a photo could not be read, 3 (with --profile) a "
          "photo failed its rules.",
          "  $ photoline check -r -j 8 photos/ --log run.log > photos.jsonl\n"
          "  photoline check: 40 photos, 1 unreadable, 2 check errors, 21.4 s, 1.87/s\n"
          "  $ find photos -name '*.jpg' -print0 | photoline check --files-from - -0 --format csv > photos.csv"};
}

const CommandRegistration kCheckCommand{10, checkCommand};

}  // namespace photoline::cli
