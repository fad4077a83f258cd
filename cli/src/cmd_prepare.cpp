// photoline prepare: the catalogue-ready file of a photo (the product on
// exact white, centred in a square, sRGB), and the verdict of that file under
// a rule profile, so that prepare followed by check --profile passes.
#if defined(PHOTOLINE_HAS_ReadyFrame)
#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <filesystem>
#include <iostream>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "common/cpus.h"
#include "ReadyFrame/ReadyFrame.h"
#include "cli.h"
#include "commands.h"
#include "screen.h"
#include "common/paths.h"
#ifdef PHOTOLINE_HAS_RuleBook
#include "RuleBook/RuleBook.h"
#endif

namespace photoline::cli {
namespace {

namespace fs = std::filesystem;

struct PrepareRun {
  prepare::PrepareOptions options;
  BatchOptions checkOptions;  // the profile's options of the checks its rules need
#ifdef PHOTOLINE_HAS_RuleBook
  std::optional<verdict::Profile> profile;
  bool profileGiven() const { return profile.has_value(); }
#else
  bool profileGiven() const { return false; }
#endif
};

double parseFill(const std::string& text) {
  std::size_t used = 0;
  double fill = 0;
  try {
    fill = std::stod(text, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  if (used == 0 || used != text.size() || !(fill > 0.0 && fill <= 1.0) || text[0] == ' ' || text[0] == '+')
    throw UsageError("--fill needs a share above 0 and at most 1 (e.g. 0.9), not '" + text + "'");
  return fill;
}

PrepareRun parseRun(const Args& args) {
  PrepareRun run;
#ifdef PHOTOLINE_HAS_RuleBook
  if (const auto name = args.value("profile")) {
    run.profile = loadProfileOption(*name);
    applyProfileOptions(*run.profile, run.checkOptions);
    // The profile's own defaults for the files made to pass it; options given win.
    const verdict::CheckOptions& o = run.profile->options;
    if (o.prepareSize != 0) run.options.size = o.prepareSize;
    if (o.prepareFill != 0) run.options.fill = o.prepareFill;
    if (o.prepareQuality != 0) run.options.quality = o.prepareQuality;
  }
#endif
  run.options.size = args.intValue("size", run.options.size, 1, 30000);
  if (const auto fill = args.value("fill")) run.options.fill = parseFill(*fill);
  run.options.quality = args.intValue("quality", run.options.quality, 1, 100);
  if (const auto variant = args.value("variant")) {
    if (*variant == "none") {
      run.options.variant = prepare::kVariantNone;
    } else if (*variant == "auto") {
      run.options.variant = prepare::kVariantAuto;
    } else {
      const auto v = parseWholeNumber(*variant);
      if (!v || *v < 1 || *v > 4) throw UsageError("--variant must be 1..4, auto or none, not '" + *variant + "'");
      run.options.variant = static_cast<int>(*v);
    }
  }
  run.options.upscale = args.flag("upscale");
  return run;
}

std::string percent(double share) {
  char text[16];
  std::snprintf(text, sizeof text, "%.0f %%", share * 100.0);
  return text;
}

#ifdef PHOTOLINE_HAS_RuleBook
// Why the written file still fails a rule, for the rules that framing sets;
// other rules (focus, border, watermark) follow the photo itself.
std::string whyUnmet(const verdict::Profile& profile, const Json& failure, const prepare::PrepareResult& r,
                     const prepare::PrepareOptions& options) {
  const std::string rule = failure["rule"].asString();
  std::string measure;
  for (const auto& candidate : profile.rules)
    if (candidate.name == rule) measure = candidate.measure;
  const std::string value = failure["value"].dump();
  if (measure == "fill")
    return rule + ": framed, the product fills " + percent(static_cast<double>(r.productSide) / r.side) +
           " of the square, but the check's margin measure finds " + value +
           " (it follows the outline it can trace, which misses parts of a fragmented or faint product)";
  if (measure == "longestSide" || measure == "shortestSide" || measure == "info.width" || measure == "info.height")
    return r.sizeMet ? "" : rule + ": " + value + " px (the product was too small for " + std::to_string(options.size) +
                                " px without --upscale)";
  return rule + ": " + value + ", which framing does not change (it follows the photo itself)";
}
#endif

// The line of one photo: what was done, what cannot be met, and the verdict of the written file.
Json prepareLine(const std::string& photo, const std::string& out, const PrepareRun& run, bool* pass) {
  const prepare::PrepareResult r = prepare::prepareListing(photo, out, run.options);
  Json line = Json::object().set("path", photo);
  if (!r.written) return line.set("error", r.error);
  line.set("output", out);
  Json done = Json::array();
  Json unmet = Json::array();
  if (r.variant == prepare::kVariantNone) {
    done.push("used the photo itself (no cut-out)");
  } else {
    std::string text = "cut out: variant " + std::to_string(r.variant);
    if (!r.blankVariants.empty()) {
      text += " (";
      for (std::size_t i = 0; i < r.blankVariants.size(); ++i)
        text += (i ? ", " : "") + std::to_string(r.blankVariants[i]);
      text += r.blankVariants.size() == 1 ? " was blank)" : " were blank)";
    }
    done.push(text + ", on white");
  }
  done.push("framed: the product's longer side is " + std::to_string(r.productSide) + " px of a " +
            std::to_string(r.side) + " px square");
  if (r.downscaled) done.push("shrunk by area resampling");
  if (r.upscaled) done.push("enlarged by bicubic interpolation (--upscale)");
  done.push(std::string("written as ") + (r.format == "png" ? "PNG" : "JPEG quality " + std::to_string(run.options.quality)) +
            " with an sRGB profile; background exact white");
  if (!r.edgesTouched.empty()) {
    std::string edges;
    for (const auto& e : r.edgesTouched) edges += (edges.empty() ? "" : ", ") + e;
    unmet.push("the product touches the photo's " + edges + " edge: it is cut off there and nothing is added beyond it");
  }
  if (!r.sizeMet)
    unmet.push("size: the product is only " + std::to_string(r.productSide) + " px, too small for a " +
               std::to_string(run.options.size) + " px square at " + percent(run.options.fill) +
               " fill; it was kept at its size (--upscale enlarges it)");
  Json variant = r.variant == prepare::kVariantNone ? Json("none") : Json(r.variant);
  Json product = Json::object()
                     .set("x", r.productX)
                     .set("y", r.productY)
                     .set("width", r.productWidth)
                     .set("height", r.productHeight);
  Json edges = Json::array();
  for (const auto& e : r.edgesTouched) edges.push(e);
  line.set("variant", variant)
      .set("product", product)
      .set("edgesTouched", edges)
      .set("side", r.side)
      .set("productSide", r.productSide)
      .set("sizeMet", r.sizeMet)
      .set("done", done)
      .set("unmet", unmet);
#ifdef PHOTOLINE_HAS_RuleBook
  if (run.profile) {
    Json check = checkLine(out, 0, run.checkOptions);
    const bool passed = addVerdict(check, *run.profile);
    const Json& failed = check["verdict"]["failed"];
    for (std::size_t i = 0; i < failed.size(); ++i) {
      const std::string why = whyUnmet(*run.profile, failed[i], r, run.options);
      if (!why.empty()) unmet.push(why);
    }
    line.set("unmet", unmet);
    line.set("verdict", check["verdict"]);
    if (pass != nullptr) *pass = passed;
  }
#endif
  return line;
}

int exitFor(bool allWritten, bool allPass) {
  if (!allWritten) return kExitInputError;
  return allPass ? kExitOk : kExitRulesFailed;
}

// --report DIR: the page of the prepared photos, each beside the file written for it.
bool writePrepareReport(const Args& args, const std::vector<Json>& lines) {
#ifdef PHOTOLINE_HAS_BatchReport
  const auto dir = args.value("report");
  if (!dir) return true;
  std::vector<nlohmann::ordered_json> converted;
  for (const auto& line : lines) converted.push_back(line.toLibrary());
  return writeCheckReport(converted, *dir, "prepare");
#else
  (void)args;
  (void)lines;
  return true;
#endif
}

int runPrepare(const Args& args) {
  const PrepareRun run = parseRun(args);
  if (const auto dir = args.value("report"); dir && dir->empty()) throw UsageError("--report needs a folder");
  const auto outDir = args.value("out");
  if (!outDir) {
    if (args.positional.size() != 2) throw UsageError("give PHOTO OUT, or photos with -o OUTDIR");
    bool pass = true;
    const Json line = prepareLine(args.positional[0], args.positional[1], run, &pass);
    emit(line);
    if (!writePrepareReport(args, {line})) return kExitInputError;
    return exitFor(!line.has("error"), pass);
  }
  if (outDir->empty()) throw UsageError("-o needs a folder");
  InputOptions inputOptions;
  inputOptions.recursive = args.flag("recursive");
  inputOptions.filesFrom = args.value("files-from").value_or("");
  inputOptions.nulSeparated = args.flag("null");
  if (inputOptions.nulSeparated && inputOptions.filesFrom.empty()) throw UsageError("-0 needs --files-from");
  ScreenOptions screenOptions;
  screenOptions.command = "prepare";
  screenOptions.logPath = args.value("log").value_or("");
  screenOptions.verbose = args.flag("verbose");
  screenOptions.quiet = args.flag("quiet");
  if (screenOptions.verbose && screenOptions.quiet) throw UsageError("--verbose and --quiet exclude each other");
  const GatheredInputs gathered = gatherInputs(args.positional, inputOptions);
  screenOptions.skipped = gathered.skipped;
  for (const auto& problem : gathered.problems) std::cerr << "photoline prepare: " << problem << "\n";
  const std::vector<std::string>& photos = gathered.photos;
  if (photos.empty()) {
    std::cerr << "photoline prepare: no photos to prepare\n";
    return kExitInputError;
  }
  createFolder(*outDir);
  const std::string extension = args.value("format").value_or("jpeg") == "png" ? ".png" : ".jpg";
  if (const auto format = args.value("format"); format && *format != "png" && *format != "jpeg")
    throw UsageError("--format must be jpeg or png, not '" + *format + "'");
  // Each photo's file keeps its name with the new extension; two photos of
  // one name in a batch would write one file, so the later one is refused.
  std::vector<std::string> outputs(photos.size());
  std::set<std::string> taken;
  for (std::size_t i = 0; i < photos.size(); ++i) {
    const std::string name = fs::path(fileNameOf(photos[i])).stem().string() + extension;
    if (taken.insert(name).second) outputs[i] = joinPath(*outDir, name);
  }
  const unsigned cores = photoline::usableCpus();
  const int jobs = args.intValue("jobs", static_cast<int>(cores), 1, 1024);

  std::vector<Json> lines(photos.size());
  std::vector<char> passed(photos.size(), 1), ready(photos.size(), 0);
  std::mutex mutex;
  std::condition_variable done;
  std::atomic<std::size_t> next{0};
  auto worker = [&] {
    for (std::size_t i = next++; i < photos.size(); i = next++) {
      bool pass = true;
      Json line;
      if (outputs[i].empty()) {
        line = Json::object().set("path", photos[i]).set("error", "another photo of this batch has the same name");
      } else {
        try {
          line = prepareLine(photos[i], outputs[i], run, &pass);
        } catch (const std::exception& e) {
          line = Json::object().set("path", photos[i]).set("error", e.what());
        }
      }
      {
        const std::lock_guard<std::mutex> lock(mutex);
        lines[i] = std::move(line);
        passed[i] = pass;
        ready[i] = 1;
      }
      done.notify_all();
    }
  };
  BatchScreen screen(screenOptions, photos.size());
  std::vector<std::thread> threads;
  for (int t = 0; t < std::min<int>(jobs, static_cast<int>(photos.size())); ++t) threads.emplace_back(worker);
  bool allWritten = true, allPass = true;
  std::size_t passedCount = 0, failedCount = 0;
  std::vector<Json> written;
  for (std::size_t i = 0; i < photos.size(); ++i) {
    Json line;
    {
      std::unique_lock<std::mutex> lock(mutex);
      done.wait(lock, [&] { return ready[i] != 0; });
      line = std::move(lines[i]);
    }
    const bool refused = line.has("error");
    allWritten = allWritten && !refused;
    allPass = allPass && passed[i];
    if (line.has("verdict")) ++(passed[i] ? passedCount : failedCount);
    emit(line);
    if (args.value("report")) written.push_back(line);
    screen.itemDone(refused, false);
  }
  for (auto& t : threads) t.join();
  screen.finish(run.profileGiven() ? ", " + std::to_string(passedCount) + " passed, " +
                                         std::to_string(failedCount) + " failed"
                                   : "");
  if (!writePrepareReport(args, written)) return kExitInputError;
  return exitFor(allWritten, allPass);
}

}  // namespace

Command prepareCommand() {
  return {"prepare",
          "[options] PHOTO OUT | [options] -o OUTDIR PHOTO|FOLDER...",
          "make the catalogue-ready file: the product on exact white, centred in a square it fills, sRGB",
          {{"out", true, 'o', "OUTDIR", "batch: write every photo's file into OUTDIR as <name>.jpg (or .png)"},
           {"profile", true, 0, "NAME|FILE", "judge the written file by this rule profile (the verdict key); exit 3 "
                                             "when a file fails it"},
           {"size", true, 0, "N", "side of the square in pixels, 1..30000; default 2000"},
           {"fill", true, 0, "F", "share of the side the product's longer extent fills, above 0 and at most 1; "
                                  "default 0.90"},
           {"variant", true, 0, "1..4|auto|none", "the cut-out variant to use; auto (default): the first that is "
                                                  "not blank; none: the photo itself, for photos shot on white"},
           {"quality", true, 0, "Q", "JPEG quality 1..100; default 92"},
           {"upscale", false, 0, "", "enlarge a product too small for the size (bicubic) instead of keeping its "
                                     "size"},
           {"format", true, 0, "jpeg|png", "batch: the files' format; default jpeg"},
           {"report", true, 0, "DIR", "also write a page of the photos, each beside its prepared file, into DIR "
                                      "(see photoline report)"},
           {"jobs", true, 'j', "N", "batch: photos prepared at once, 1..1024; default: the CPUs this process may use (its affinity mask and CPU quota)"},
           {"recursive", false, 'r', "", "batch: a folder stands for the image files in it and below it"},
           {"files-from", true, 0, "LIST", "batch: also prepare the paths listed in LIST (- for standard input)"},
           {"null", false, '0', "", "with --files-from: the paths are separated by NUL bytes"},
           {"log", true, 0, "FILE", "batch: write what the libraries print to FILE"},
           {"verbose", false, 'v', "", "batch: show what the libraries print"},
           {"quiet", false, 'q', "", "batch: no progress line and no summary"}},
          1,
          -1,
          runPrepare,
          {{"path", "string", "the photo"},
           {"error", "string", "why nothing was written (then the only other key)", {}, true},
           {"output", "string", "the file written"},
           {"variant", "integer|string", "the cut-out variant used, 1..4, or \"none\" (the photo itself)"},
           {"product", "object", "the product's box in the photo, pixels",
            {{"x", "integer", "left"}, {"y", "integer", "top"}, {"width", "integer", "width"},
             {"height", "integer", "height"}}},
           {"edgesTouched", "array", "edges of the photo the product reaches: left, top, right, bottom"},
           {"side", "integer", "side of the square written, pixels"},
           {"productSide", "integer", "the product's longer extent in the square, pixels"},
           {"sizeMet", "boolean", "false: the product was too small for --size and kept its size"},
           {"done", "array", "what was done, as sentences"},
           {"unmet", "array", "why a rule of the profile cannot be met, as sentences"},
           {"verdict", "object", "with --profile: the verdict of the written file, as check gives it", {}, true}},
          "The product is taken from the first cut-out variant that is not blank (or --variant), its box is "
          "scaled so its longer side is F x N pixels (area resampling when shrinking) and centred on an exact "
          "white N x N square; the background reached from the square's edge is exact (255, 255, 255). JPEG is "
          "written with no chroma subsampling, so every 8 x 8 block without product decodes to exact white; both "
          "formats embed an sRGB profile. A product too small for the size keeps its size unless --upscale is "
          "given; a product touching the photo's edge is padded with white, never extended. The file is written "
          "whole, never over the photo. Exit codes: 0 written (and passing --profile), 1 a photo was refused "
          "(unreadable, no product, every variant blank), 2 usage, 3 a written file fails its profile.",
          "  $ photoline prepare shot.jpg listing/shot.jpg --profile marketplace-main\n"
          "  {\"path\": \"shot.jpg\", \"output\": \"listing/shot.jpg\", \"variant\": 1, ..., \"verdict\": "
          "{\"profile\": \"marketplace-main\", \"pass\": true, \"failed\": []}}"};
}

const CommandRegistration kPrepareCommand{20, prepareCommand};

}  // namespace photoline::cli
#endif
