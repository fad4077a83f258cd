// photoline prepare: the catalogue-ready file of a photo (the product on
// exact white, centred in a square, sRGB), and the verdict of that file under
// a rule profile, so that prepare followed by check --profile passes.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <thread>

#include "common/cpus.h"
#ifdef PHOTOLINE_HAS_LearnedLift
#include "LearnedLift/LearnedLift.h"
#endif
#include "ReadyFrame/ReadyFrame.h"
#include "cli.h"
#include "commands.h"
#include "screen.h"
#include "common/paths.h"
#include "RuleBook/RuleBook.h"

namespace photoline::cli {
namespace {

namespace fs = std::filesystem;

// The settings of one run. parseRun fills them, runPrepare adds forReport, and from then on all
// workers read the same object without a lock, so nothing may change it once the threads have
// started.
struct PrepareRun {
  prepare::PrepareOptions options;
  // Empty means no --mask; the file for a given photo is looked up in prepareLine.
  std::string mask;           // --mask FILE|DIR
  bool forReport = false;     // --report: the written file is checked for the page
  BatchOptions checkOptions;  // the profile's options of the checks its rules need
  std::optional<verdict::Profile> profile;
  bool profileGiven() const { return profile.has_value(); }
};

// Turns the text of --fill into a share and refuses anything that is not wholly a number. "0.9"
// passes; "0.9x" does not, because stod stops after 3 of its 4 characters.
double parseFill(const std::string& text) {
  std::size_t used = 0;
  double fill = 0;
  try {
    fill = std::stod(text, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  // The range is tested as a negated "inside", so NaN is refused too: both of its comparisons are
  // false. An empty text leaves used at 0 and is caught before text[0] is looked at. stod itself
  // would take a leading blank or plus sign, hence the last two tests.
  if (used == 0 || used != text.size() || !(fill > 0.0 && fill <= 1.0) || text[0] == ' ' || text[0] == '+')
    throw UsageError("--fill needs a share above 0 and at most 1 (e.g. 0.9), not '" + text + "'");
  return fill;
}

// --engine learned: the model is found and loaded once before any photo, so a
// batch never starts without it, and nothing is downloaded while it runs.
#ifdef PHOTOLINE_HAS_LearnedLift
void checkLearnedModel(const prepare::PrepareOptions& options) {
  namespace learned = photoline::learned_cutout;
  // Without --model the first entry of the recipe list is the default, so the order of that list
  // matters.
  const std::string name = options.model.empty() ? learned::modelRecipes().front().name : options.model;
  // Only the error of the loaded model is used here; the model itself is dropped when the function
  // returns.
  const learned::LearnedModel model = learned::loadModel(learned::findModel(name, options.modelFolder, options.recipe));
  if (model.error != learned::ModelError::None) throw UsageError(model.message);
}
#else
// Same name and parameter as the real check, so parseRun compiles unchanged in a build without the
// learned cut-out and --engine learned ends there as a usage error.
void checkLearnedModel(const prepare::PrepareOptions&) { throw UsageError("--engine learned: not built"); }
#endif

// Settles every setting in layers: the defaults of PrepareOptions, then the profile's, then the
// options given. Options that exclude each other throw UsageError, and the costly model check
// comes last, so simple mistakes are reported before a network is loaded.
PrepareRun parseRun(const Args& args) {
  PrepareRun run;
  if (const auto name = args.value("profile")) {
    run.profile = loadProfileOption(*name);
    applyProfileOptions(*run.profile, run.checkOptions);
    // The profile's own defaults for the files made to pass it; options given win.
    const verdict::CheckOptions& o = run.profile->options;
    // A 0 in the profile means it says nothing about that setting. Upscale needs a flag of its
    // own, because false is a real choice there and could not be told from unset.
    if (o.prepareSize != 0) run.options.size = o.prepareSize;
    if (o.prepareFill != 0) run.options.fill = o.prepareFill;
    if (o.prepareQuality != 0) run.options.quality = o.prepareQuality;
    if (o.prepareUpscaleSet) run.options.upscale = o.prepareUpscale;
  }
  // The value reached so far is passed as the default, which is how the profile shows through:
  // with a profile size of 1600, no --size gives 1600 and --size 2500 gives 2500.
  run.options.size = args.intValue("size", run.options.size, 1, 30000);
  if (const auto fill = args.value("fill")) run.options.fill = parseFill(*fill);
  run.options.quality = args.intValue("quality", run.options.quality, 1, 100);
  if (const auto variant = args.value("variant")) {
    if (*variant == "none") {
      run.options.variant = prepare::kVariantNone;
    } else if (*variant == "auto") {
      run.options.variant = prepare::kVariantAuto;
    } else {
      // Only whole numbers from 1 to 4 get past this; the words none and auto were handled above
      // and map to constants of the prepare library.
      const auto v = parseWholeNumber(*variant);
      if (!v || *v < 1 || *v > 4) throw UsageError("--variant must be 1..4, auto or none, not '" + *variant + "'");
      run.options.variant = static_cast<int>(*v);
    }
  }
  // The flag can only switch enlarging on. When a profile asks for it, no option here turns it off
  // again.
  if (args.flag("upscale")) run.options.upscale = true;
  // auto by default; a variant chooses among the classic cut-out's four.
  const auto engine = args.value("engine");
  if (engine && *engine != "auto" && *engine != "studio" && *engine != "classic" && *engine != "learned")
    throw UsageError("--engine must be auto, studio, classic or learned, not '" + *engine + "'");
  if (args.value("variant") && engine && *engine != "classic")
    throw UsageError("--variant chooses among the classic cut-out's variants: give it with --engine classic or alone");
  // A variant given alone selects the classic engine: --variant 3 gives classic, no option at all
  // gives auto. This also holds for --variant none, where the photo itself is used.
  run.options.engine = engine ? *engine : (args.value("variant") ? "classic" : "auto");
  if (const auto mask = args.value("mask")) {
    if (mask->empty()) throw UsageError("--mask needs a file or a folder");
    // With a mask the engine setting therefore stays at auto, which is why prepareLine looks at
    // the engine reported by the result before it looks at the one asked for.
    if (args.value("variant") || engine) throw UsageError("--mask gives the product's alpha: no --engine or --variant with it");
    run.mask = *mask;
  }
  run.options.keepShadow = args.flag("keep-shadow");
  // An option not given becomes an empty text, which stands for no choice; checkLearnedModel, for
  // one, then takes the default model.
  run.options.model = args.value("model").value_or("");
  run.options.modelFolder = args.value("model-dir").value_or("");
  run.options.recipe = args.value("recipe").value_or("");
  // Refused for auto as well, since auto picks between the studio and classic cut-outs and the
  // network options would have no effect.
  if (run.options.engine != "learned" && (args.value("model") || args.value("model-dir") || args.value("recipe")))
    throw UsageError("--model, --model-dir and --recipe choose the learned cut-out's network: give them with --engine learned");
  if (run.options.engine == "learned") checkLearnedModel(run.options);
  return run;
}

// Rounds to whole percent for the sentences: 0.896 becomes "90 %". The exact figures are in the
// JSON, so nothing should be computed from this text.
std::string percent(double share) {
  char text[16];
  std::snprintf(text, sizeof text, "%.0f %%", share * 100.0);
  return text;
}

// Why the written file still fails a rule, for the rules that framing sets;
// other rules (focus, border, watermark) follow the photo itself.
std::string whyUnmet(const verdict::Profile& profile, const Json& failure, const prepare::PrepareResult& r,
                     const prepare::PrepareOptions& options) {
  // The verdict names the rule, but the explanation depends on what the rule measures, so the name
  // is looked up in the profile. A name that is not found leaves measure empty and ends in the
  // general sentence at the bottom.
  const std::string rule = failure["rule"].get<std::string>();
  std::string measure;
  for (const auto& candidate : profile.rules)
    if (candidate.name == rule) measure = candidate.measure;
  // dump() gives the value as JSON text, so numbers, null and strings can all go into a sentence;
  // strings keep their quotes.
  const std::string value = failure["value"].dump();
  // The cast keeps the division from being done in whole numbers: 1800 of 2000 gives 90 %, not 0.
  if (measure == "fill")
    return rule + ": framed, the product fills " + percent(static_cast<double>(r.productSide) / r.side) +
           " of the square, but the check's margin measure finds " + value +
           " (it follows the outline it can trace, which misses parts of a fragmented or faint product)";
  // An empty text tells the caller to add no sentence. That happens when the asked size was met;
  // the failed rule can still be read in the verdict.
  if (measure == "longestSide" || measure == "shortestSide" || measure == "info.width" || measure == "info.height")
    return r.sizeMet ? "" : rule + ": " + value + " px (the product was too small for " + std::to_string(options.size) +
                                " px without --upscale)";
  return rule + ": " + value + ", which framing does not change (it follows the photo itself)";
}

// The photo could not be read at all (as against refused with a reason).
bool unreadable(const std::string& error) { return error.rfind("cannot read image", 0) == 0; }

// The line of one photo: what was done, what cannot be met, and the verdict of the written file.
// fileLine (when given) receives the check line of the written file, for the report.
Json prepareLine(const std::string& photo, const std::string& out, const PrepareRun& run, bool* pass,
                 Json* fileLine = nullptr) {
  // A copy, because the mask's path differs from photo to photo while run is shared by all
  // workers.
  prepare::PrepareOptions options = run.options;
  Json line = Json{{"path", photo}};
  if (!run.mask.empty()) {
    options.maskPath = prepare::maskForPhoto(photo, run.mask);
    // A missing mask refuses this one photo and the batch goes on with the next.
    if (options.maskPath.empty())
    {
      line["error"] = "no mask for " + fileNameOf(photo) + " in " + run.mask;
      line["refused"] = true;
      return line;
    }
  }
  // All the image work happens in this call, and the file is on disk once r.written is true.
  // Everything below only describes the result or checks the written file.
  const prepare::PrepareResult r = prepare::prepareListing(photo, out, options);
  if (!r.written) {
    line["error"] = r.error;
    // Whether a photo counts as refused or unreadable hangs on how the error text begins, "cannot
    // read image". A change to that wording in the prepare library would turn unreadable photos
    // into refused ones.
    if (!unreadable(r.error)) line["refused"] = true;
    return line;
  }
  line["output"] = out;
  Json done = Json::array();
  Json unmet = Json::array();
  // Exif orientation 1 means the pixels are already stored as displayed, so there is nothing to
  // report.
  if (r.orientation != 1)
    done.push_back("turned as it is displayed (Exif orientation " + std::to_string(r.orientation) + ")");
  if (r.colourConverted)
    done.push_back("colours converted from \"" + r.sourceProfile + "\" to sRGB (" + r.colourIntent + ")");
  // The order of these branches matters. r.engine is the engine used, run.options.engine the one
  // asked for. Studio, learned and mask are told by the former and must come first, since a run
  // with auto or with a mask carries "auto" in its options. What is left under auto is a classic
  // variant chosen by its edge support.
  if (r.engine == "studio") {
    char text[160];
    std::snprintf(text, sizeof text, "cut out: the studio cut-out (backdrop fit %.2f), on white", r.quality);
    done.push_back(text);
  } else if (r.engine == "learned") {
    char text[200];
    std::snprintf(text, sizeof text, "cut out: the learned cut-out (edge support %.2f), on white", r.quality);
    done.push_back(text);
  } else if (r.engine == "mask") {
    done.push_back("cut out: the product's alpha from " + options.maskPath + ", on white");
  } else if (r.variant == prepare::kVariantNone) {
    done.push_back("used the photo itself (no cut-out)");
  } else if (run.options.engine == "auto") {
    char text[160];
    std::snprintf(text, sizeof text, "cut out: classic variant %d (the best edge support, %.2f), on white", r.variant,
                  r.quality);
    done.push_back(text);
  } else {
    std::string text = "cut out: variant " + std::to_string(r.variant);
    // With variant 3 used after 1 and 2 came out blank, the text reads "cut out: variant 3 (1, 2
    // were blank), on white"; with one blank variant it says "was".
    if (!r.blankVariants.empty()) {
      text += " (";
      for (std::size_t i = 0; i < r.blankVariants.size(); ++i)
        text += (i ? ", " : "") + std::to_string(r.blankVariants[i]);
      text += r.blankVariants.size() == 1 ? " was blank)" : " were blank)";
    }
    done.push_back(text + ", on white");
  }
  done.push_back("framed: the product's longer side is " + std::to_string(r.productSide) + " px of a " +
            std::to_string(r.side) + " px square");
  if (r.downscaled) done.push_back("shrunk by area resampling");
  if (r.upscaled) done.push_back("enlarged by bicubic interpolation (--upscale)");
  done.push_back(std::string("written as ") + (r.format == "png" ? "PNG" : "JPEG quality " + std::to_string(run.options.quality)) +
            " with an sRGB profile; background exact white");
  // Joined with commas, so a product cut at two sides reads "left, bottom edge". This goes under
  // unmet whether or not a profile was given.
  if (!r.edgesTouched.empty()) {
    std::string edges;
    for (const auto& e : r.edgesTouched) edges += (edges.empty() ? "" : ", ") + e;
    unmet.push_back("the product touches the photo's " + edges + " edge: it is cut off there and nothing is added beyond it");
  }
  // For example, a product 700 px long with size 2000 and fill 0.9 would need 1800 px; without
  // --upscale it stays at 700 and this sentence says so.
  if (!r.sizeMet)
    unmet.push_back("size: the product is only " + std::to_string(r.productSide) + " px, too small for a " +
               std::to_string(run.options.size) + " px square at " + percent(run.options.fill) +
               " fill; it was kept at its size (--upscale enlarges it)");
  // Only the classic engine has numbered variants. The three other engines give null, the photo
  // itself gives "none", so a reader of this key must expect three types.
  Json variant = r.engine == "studio" || r.engine == "mask" || r.engine == "learned" ? Json()
                 : r.variant == prepare::kVariantNone       ? Json("none")
                                                            : Json(r.variant);
  Json product = Json{{"x", r.productX}, {"y", r.productY}, {"width", r.productWidth}, {"height", r.productHeight}};
  Json edges = Json::array();
  for (const auto& e : r.edgesTouched) edges.push_back(e);
  line["variant"] = variant;
  line["product"] = product;
  line["edgesTouched"] = edges;
  line["side"] = r.side;
  line["productSide"] = r.productSide;
  line["sizeMet"] = r.sizeMet;
  line["done"] = done;
  line["unmet"] = unmet;
  line["engine"] = r.engine;
  // Null when no measure was taken, so that a missing figure is not mistaken for a quality of 0.
  line["quality"] = r.qualityMeasure.empty() ? Json() : Json{{"measure", r.qualityMeasure}, {"value", r.quality}};
  // Null when the file was not compared with its alpha; two zeros mean it was compared and nothing
  // was lost or left over.
  line["maskCheck"] = r.checked ? Json{{"productLost", r.productLost}, {"backdropLeft", r.backdropLeft}} : Json();
  line["orientation"] = r.orientation;
  line["colour"] = Json{{"profile", r.sourceProfile.empty() ? Json() : Json(r.sourceProfile)},
                        {"converted", r.colourConverted},
                        {"intent", r.colourIntent.empty() ? Json() : Json(r.colourIntent)}};
  // Without a profile the written file is read again only when the report needs its measurements.
  // With a profile that check has to run anyway, and the branch below passes its result on.
  if (!run.profile && fileLine != nullptr && run.forReport) *fileLine = checkLine(out, 0, run.checkOptions);
  if (run.profile) {
    Json check = checkLine(out, 0, run.checkOptions);
    // Copied before the verdict is worked out, so the report gets the line just as checkLine gave
    // it.
    if (fileLine != nullptr) *fileLine = check;
    // Has to come before check["verdict"] is read below. It takes the original photo as well as
    // the line of the written file.
    const bool passed = addPreparedVerdict(check, photo, run.checkOptions, *run.profile);
    const Json& failed = check["verdict"]["failed"];
    for (std::size_t i = 0; i < failed.size(); ++i) {
      const std::string why = whyUnmet(*run.profile, failed[i], r, run.options);
      if (!why.empty()) unmet.push_back(why);
    }
    // line already holds a copy of unmet made before the rules were judged, so the longer list has
    // to be stored again.
    line["unmet"] = unmet;
    line["verdict"] = check["verdict"];
    // Left untouched on refusal, on error and without a profile. Callers therefore start their
    // flag at true, and a photo without a verdict does not count as failing the rules.
    if (pass != nullptr) *pass = passed;
  }
  return line;
}

// A photo that was not written outweighs a failed rule: one refused photo and one failing file
// give kExitInputError, not kExitRulesFailed.
int exitFor(bool allWritten, bool allPass) {
  if (!allWritten) return kExitInputError;
  return allPass ? kExitOk : kExitRulesFailed;
}

// --report DIR: the page of the prepared photos, each beside the file written for it.
// Each card shows the written file's measurements (its check line, under "file").
bool writePrepareReport(const Args& args, const std::vector<Json>& lines, const std::vector<Json>& fileLines) {
  // Without --report there is nothing to do, and that counts as success, so runPrepare can call
  // this at the end of either mode.
  const auto dir = args.value("report");
  const ReportWriter writeReport = reportWriter();
  if (!dir || writeReport == nullptr) return true;
  std::vector<Json> withFiles;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    Json line = lines[i];
    // A photo that was not prepared has a null here and gets no "file" key. The key is added to a
    // copy, so the lines already printed and those on the page may differ in it.
    if (i < fileLines.size() && !fileLines[i].is_null()) line["file"] = fileLines[i];
    withFiles.push_back(std::move(line));
  }
  return writeReport(withFiles, *dir, args.value("template").value_or(""), "prepare");
}

// Runs in two modes. Without -o it prepares one photo on the calling thread. With -o it gathers
// the photos, fixes every output name, lets workers prepare them in any order and prints the lines
// in the order of the photos. Both modes go through prepareLine, so a line looks the same in
// either.
int runPrepare(const Args& args) {
  PrepareRun run = parseRun(args);
  if (const auto dir = args.value("report"); dir && dir->empty()) throw UsageError("--report needs a folder");
  if (const auto dir = args.value("template"); dir && (dir->empty() || !args.value("report")))
    throw UsageError("--template needs a folder, and --report");
  run.forReport = args.value("report").has_value();
  const auto outDir = args.value("out");
  if (!outDir) {
    // The command table accepts any number of arguments from 1 up, because the batch form needs
    // that, so the exact count for the single form is checked here.
    if (args.positional.size() != 2) throw UsageError("give PHOTO OUT, or photos with -o OUTDIR");
    bool pass = true;
    Json fileLine;
    const Json line = prepareLine(args.positional[0], args.positional[1], run, &pass, &fileLine);
    emit(line);
    if (!writePrepareReport(args, {line}, {fileLine})) return kExitInputError;
    return exitFor(!line.contains("error"), pass);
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
  screenOptions.failedWords = "not prepared";
  if (screenOptions.verbose && screenOptions.quiet) throw UsageError("--verbose and --quiet exclude each other");
  const GatheredInputs gathered = gatherInputs(args.positional, inputOptions);
  screenOptions.skipped = gathered.skipped;
  // Problems go to standard error to keep standard output pure JSON lines, and the photos that
  // were found are still prepared.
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
  // All names are settled together before any worker starts. That is what keeps two photos called
  // alike in different folders from writing the same file at the same time. outputs[i] belongs to
  // photos[i].
  const std::vector<std::string> outputs = prepare::batchOutputPaths(photos, *outDir, extension, inputOptions.recursive);
  const unsigned cores = photoline::usableCpus();
  const int jobs = args.intValue("jobs", static_cast<int>(cores), 1, 1024);

  // One slot per photo, sized once and never resized while the threads run, so a worker can fill
  // slot i without moving the others.
  std::vector<Json> lines(photos.size()), fileLines(photos.size());
  // char rather than bool on purpose to keep: vector<bool> packs several flags into one byte, and
  // the main loop reads passed[i] outside the lock while workers write its neighbours.
  std::vector<char> passed(photos.size(), 1), ready(photos.size(), 0);
  std::mutex mutex;
  std::condition_variable done;
  std::atomic<std::size_t> next{0};
  auto worker = [&] {
    // The atomic step gives each index to exactly one worker, so a slow photo holds up only its
    // own thread. With 3 photos and 2 workers, indices 3 and 4 are drawn last and end the loops.
    for (std::size_t i = next++; i < photos.size(); i = next++) {
      bool pass = true;
      Json line, fileLine;
      // An exception that left a thread's function would end the whole program. Caught here, it
      // becomes the error line of this one photo, marked as refused.
      try {
        std::error_code ec;
        // With -r the outputs lie in subfolders that may not exist yet. Several workers may ask
        // for the same folder, and one that exists is no error; the error code form keeps this
        // call from throwing for a failure of the file system.
        fs::create_directories(fs::path(outputs[i]).parent_path(), ec);
        line = prepareLine(photos[i], outputs[i], run, &pass, &fileLine);
      } catch (const std::exception& e) {
        line = Json{{"path", photos[i]}, {"error", e.what()}, {"refused", true}};
      }
      {
        // The results and the ready flag change under one lock, so the main loop cannot see the
        // flag set and the line still empty.
        const std::lock_guard<std::mutex> lock(mutex);
        lines[i] = std::move(line);
        fileLines[i] = std::move(fileLine);
        passed[i] = pass;
        ready[i] = 1;
      }
      // Sent after the lock is released, so the woken main thread need not wait for it. It is sent
      // for each photo, in whatever order they finish.
      done.notify_all();
    }
  };
  BatchScreen screen(screenOptions, photos.size());
  // The learned cut-out's network runs on OpenCV's threads: each worker gets
  // its share of the cores, so that the jobs do not fan out over all of them.
  struct OpenCvThreads {
    // The thread count of OpenCV is a setting of the whole process. It is saved here and put back
    // by the destructor, which also runs when the function is left by an exception, but only if it
    // was changed.
    int saved = cv::getNumThreads();
    bool changed = false;
    ~OpenCvThreads() {
      if (changed) cv::setNumThreads(saved);
    }
  } openCvThreads;
  const int workers = std::min<int>(jobs, static_cast<int>(photos.size()));
  if (run.options.engine == "learned" && workers > 1) {
    // With 16 cores and 4 workers each network may use 4 threads. With 2 cores and 4 workers the
    // division gives 0, which max lifts to 1. It has to be set before the threads below start.
    cv::setNumThreads(std::max(1, static_cast<int>(cores) / workers));
    openCvThreads.changed = true;
  }
  std::vector<std::thread> threads;
  for (int t = 0; t < std::min<int>(jobs, static_cast<int>(photos.size())); ++t) threads.emplace_back(worker);
  bool allWritten = true, allPass = true;
  std::size_t passedCount = 0, failedCount = 0;
  std::vector<Json> written, writtenFiles;
  // Walks the photos in their given order and waits for each, so the output order does not depend
  // on which worker is faster. The workers themselves print no lines, which keeps JSON lines from
  // being mixed.
  for (std::size_t i = 0; i < photos.size(); ++i) {
    Json line, fileLine;
    {
      std::unique_lock<std::mutex> lock(mutex);
      // The condition is tested before sleeping and after each wake-up. A photo finished earlier
      // is therefore picked up at once, and a notice meant for another photo just leads to more
      // waiting.
      done.wait(lock, [&] { return ready[i] != 0; });
      line = std::move(lines[i]);
      fileLine = std::move(fileLines[i]);
    }
    const bool failed = line.contains("error");
    // Every refused photo is also a failed one. The two are split again for the screen below,
    // where an unreadable photo counts in the first argument and a refused one in the second.
    const bool refused = failed && line.contains("refused");
    allWritten = allWritten && !failed;
    allPass = allPass && passed[i];
    // Photos without a verdict enter neither count. Of 10 photos with 1 refused and 2 failing the
    // profile, the summary says 7 passed, 2 failed.
    if (line.contains("verdict")) ++(passed[i] ? passedCount : failedCount);
    emit(line);
    // Kept only for the report, so that a large batch without one does not hold every line in
    // memory until the end.
    if (args.value("report")) {
      written.push_back(line);
      writtenFiles.push_back(fileLine);
    }
    screen.itemDone(failed && !refused, refused);
  }
  // By now every photo is ready, so the workers have at most to find the index past the end. They
  // must be joined before the vectors and the lock they use go out of scope.
  for (auto& t : threads) t.join();
  screen.finish(run.profileGiven() ? ", " + std::to_string(passedCount) + " passed, " +
                                         std::to_string(failedCount) + " failed"
                                   : "");
  // The photos are already written at this point, but a report that fails still decides the exit
  // code, ahead of any failed rule.
  if (!writePrepareReport(args, written, writtenFiles)) return kExitInputError;
  return exitFor(allWritten, allPass);
}

}  // namespace

// The options, keys and defaults here are text for the user; the defaults in force come from
// PrepareOptions and parseRun, so a change there has to be repeated here. With size 2000 and fill
// 0.90 the longer side becomes 1800 px, which leaves 100 px of white at each end. The -1 sets no
// upper limit on the photos. The closing true marks keys that a normal line may lack: error,
// refused and verdict.
Command prepareCommand() {
  return {"prepare",
          "[options] PHOTO OUT | [options] -o OUTDIR PHOTO|FOLDER...",
          "make the catalogue-ready file: the product on exact white, centred in a square it fills, sRGB",
          {{"out", true, 'o', "OUTDIR", "batch: write every photo's file into OUTDIR as <name>.jpg (or .png); with -r "
                                       "in the photo's folders below their common root; photos that would write "
                                       "one name get <name>_<their extension>.jpg, then _2, _3"},
           {"profile", true, 0, "NAME|FILE", "judge the written file by this rule profile (the verdict key); exit 3 "
                                             "when a file fails it"},
           {"size", true, 0, "N", "side of the square in pixels, 1..30000; default 2000"},
           {"fill", true, 0, "F", "share of the side the product's longer extent fills, above 0 and at most 1; "
                                  "default 0.90"},
           {"engine", true, 0, "auto|studio|classic|learned", "where the product comes from; auto (default): the "
                                                              "studio cut-out where the backdrop is plain, else the "
                                                              "classic variant whose outline the photo's edges support "
                                                              "best; learned: a segmentation network (--model)"},
           {"model", true, 0, "NAME|FILE", "learned: an ONNX file, or a model's name (isnet-general-use, the default; "
                                           "u2net; u2netp) looked up in --model-dir, then in the model hub's cache; "
                                           "loaded once before the first photo, never downloaded"},
           {"model-dir", true, 0, "DIR", "learned: the folder of the user's models"},
           {"recipe", true, 0, "NAME", "learned: the pre- and post-processing of a model file whose name is not a "
                                       "known model's"},
           {"variant", true, 0, "1..4|auto|none", "the classic cut-out's variant (implies --engine classic); auto: "
                                                  "the first that is not blank; none: the photo itself, for photos "
                                                  "shot on white"},
           {"mask", true, 0, "FILE|DIR", "the product's alpha from a retoucher or another tool: a file of the photo's "
                                         "size (as displayed), or a folder holding one per photo by name (the "
                                         "photo's name, or its stem with .png, .tif, .bmp, .jpg, .webp)"},
           {"keep-shadow", false, 0, "", "studio cut-out: keep the contact shadow as a soft grey on white"},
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
           {"error", "string", "why nothing was written (then the only other key, with refused)", {}, true},
           {"refused", "boolean", "with error: true when the photo was read but not prepared (the error says why); "
                                  "absent when it could not be read", {}, true},
           {"engine", "string", "where the product came from: studio, classic, learned, mask, or none (the photo "
                                "itself)"},
           {"quality", "object|null", "the engine's measured quality of the cut-out used: measure (\"backdrop fit\": "
                                      "how well the studio's backdrop model fits; \"edge support\": the share of the "
                                      "outline on the photo's edges; \"given\": a --mask) and value 0..1"},
           {"maskCheck", "object|null", "the written file against the alpha it was made with (studio, mask and "
                                        "auto): productLost, the share of the product that came out exact white, "
                                        "and backdropLeft, the share of the backdrop 3 px or more from the product "
                                        "with a channel at most 240; a file over 1 % or 0.5 % is not written"},
           {"output", "string", "the file written"},
           {"variant", "integer|string|null", "the classic cut-out's variant used, 1..4, \"none\" (the photo itself), or "
                                            "null (another engine)"},
           {"product", "object", "the product's box in the photo, pixels",
            {{"x", "integer", "left"}, {"y", "integer", "top"}, {"width", "integer", "width"},
             {"height", "integer", "height"}}},
           {"edgesTouched", "array", "edges of the photo the product reaches: left, top, right, bottom"},
           {"side", "integer", "side of the square written, pixels"},
           {"productSide", "integer", "the product's longer extent in the square, pixels"},
           {"sizeMet", "boolean", "false: the product was too small for --size and kept its size"},
           {"done", "array", "what was done, as sentences"},
           {"unmet", "array", "why a rule of the profile cannot be met, as sentences"},
           {"orientation", "integer", "the photo's Exif orientation 1..8, applied first (the file written carries none)"},
           {"colour", "object", "the photo's colours",
            {{"profile", "string|null", "the description of its embedded ICC profile; null: none (taken as sRGB)"},
             {"converted", "boolean", "its pixels were converted from that profile to sRGB with Little CMS (a "
                                      "profile named sRGB is left as it is)"},
             {"intent", "string|null", "perceptual (the profile has a perceptual table) or relative colorimetric "
                                       "with black point compensation; null when not converted"}}},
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

// Takes the function itself, so the long tables above are built when it is called.
const CommandRegistration kPrepareCommand{20, prepareCommand};

}  // namespace photoline::cli
