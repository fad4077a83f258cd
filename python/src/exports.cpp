// Every export of the photoline libraries, with NumPy images in and the CLI's
// keys out. The GIL is released while a library works; exports that keep
// module-wide state are entered by one thread at a time.
#include <filesystem>
#include <stdexcept>
#include <mutex>
#include <optional>

#include <cerrno>
#include <charconv>
#include <cstdlib>

#include <opencv2/core/types_c.h>
#include <opencv2/imgcodecs.hpp>
#include <pybind11/stl.h>

#include "common/file_reader.h"
#include "common/paths.h"
#include "common/read_image.h"
#include "python.h"

#ifdef PHOTOLINE_HAS_SceneLift
#include "SceneLift/SceneLift.h"
#endif
#ifdef PHOTOLINE_HAS_PhotoInspect
#include "PhotoInspect/PhotoInspect.h"
#include "common/folders.h"
#include "common/input_error.h"
#include "common/json.h"
#endif
#ifdef PHOTOLINE_HAS_StudioLift
#include "StudioLift/StudioLift.h"
#endif
#ifdef PHOTOLINE_HAS_IntricacyGauge
#include "IntricacyGauge/IntricacyGauge.h"
#include "common/display.h"
#endif
#ifdef PHOTOLINE_HAS_FlatSurround
#include "FlatSurround/FlatSurround.h"
#endif
#ifdef PHOTOLINE_HAS_SurroundScore
#include "SurroundScore/SurroundScore.h"
#endif
#ifdef PHOTOLINE_HAS_ReadyScan
#include "ReadyScan/ReadyScan.h"
#endif
#ifdef PHOTOLINE_HAS_BagPlacer
#include "BagPlacer/BagPlacer.h"
#endif
#ifdef PHOTOLINE_HAS_SharpnessProbe
#include "SharpnessProbe/SharpnessProbe.h"
#endif
#ifdef PHOTOLINE_HAS_OverlaySpotter
#include "OverlaySpotter/OverlaySpotter.h"
#endif
#ifdef PHOTOLINE_HAS_FrameSense
#include "FrameSense/FrameSense.h"
#endif
#ifdef PHOTOLINE_HAS_LightMeter
#include "LightMeter/LightMeter.h"
#endif
#ifdef PHOTOLINE_HAS_DermaPatch
#include "DermaPatch/DermaPatch.h"
#endif
#ifdef PHOTOLINE_HAS_PersonaFinder
#include "PersonaFinder/PersonaFinder.h"
#endif
#ifdef PHOTOLINE_HAS_PictureFacts
#include "PictureFacts/PictureFacts.h"
#endif
#ifdef PHOTOLINE_HAS_Downsizer
#include "Downsizer/Downsizer.h"
#endif
#ifdef PHOTOLINE_HAS_DownsizerLib
#include "DownsizerLib/DownsizerLib.h"
#endif
#ifdef PHOTOLINE_HAS_libPairCompare
#include "libPairCompare/libPairCompare.h"
#endif

namespace photoline::python {
namespace {

using namespace pybind11::literals;

// Both branches are wrapped as py::object because the conditional operator needs one common type.
// The flag, not the value, decides: orNone(true, 0) is 0 and orNone(false, 0) is None, so a
// measured zero stays distinct from no measurement.
py::object orNone(bool present, int value) { return present ? py::object(py::int_(value)) : py::object(py::none()); }

// A single-precision result as the Python float that its shortest text reads
// back as, the value json.loads gives for the CLI's output.
[[maybe_unused]] py::float_ shortestFloat(float value) {
  // The shortest text of a float, such as -1.17549435e-38, is well under 31 characters, so
  // to_chars cannot run out of room. It writes no terminator, which is why one byte is held back
  // for the zero that strtod needs.
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text - 1, value).ptr;
  *end = 0;
  // Parsing the text as a double is the point of the detour. A plain widening of 0.1f gives
  // 0.10000000149011612, while its shortest text "0.1" reads back as 0.1.
  return py::float_(std::strtod(text, nullptr));
}

// The order and mode are checked before the file is touched, so a wrong argument is a ValueError
// even when the path does not exist. Decoding runs without the GIL; only when it yields no pixels
// is the file opened a second time, to find out which exception fits.
py::object readImagePy(const py::object& path, const std::string& mode, const py::object& order) {
  const Order imageOrder = orderOf(order);
  // Colour is the default and the chain below changes it for the other modes; "color" passes
  // through unchanged, and a name outside the list throws. The comparison is exact, so "Color" is
  // refused.
  int flags = cv::IMREAD_COLOR;
  if (mode == "unchanged") flags = cv::IMREAD_UNCHANGED;
  else if (mode == "grey" || mode == "gray") flags = cv::IMREAD_GRAYSCALE;
  else if (mode != "color") throw py::value_error("mode must be 'color', 'unchanged' or 'grey', not '" + mode + "'");
  const std::string bytes = pathBytes(path, "path");
  cv::Mat image;
  std::string why;
  {
    // The inner braces end the GIL-free stretch before the result is looked at. Whatever follows
    // creates Python objects or sets a Python error, and both need the GIL back.
    Release release;
    image = imreadOrEmpty(bytes, flags, &why);  // only formats the suite reads
  }
  if (image.empty()) {
    // A file that cannot be opened is an OSError with its errno; one that is
    // there but no image photoline reads is a ValueError saying why.
    const FileReader file(bytes);
    // The three tests together mean that opening failed for a reason the system named. Something
    // that is not a regular file, or a failure without an error number, goes on to the ValueError
    // below, since an OSError with errno 0 would tell the caller nothing.
    if (!file && !file.notRegular() && file.error() != 0) {
      // PyErr_SetFromErrnoWithFilenameObject takes its code from the global errno, not from an
      // argument. Python then picks the subclass by that code: ENOENT arrives as
      // FileNotFoundError, EACCES as PermissionError.
      errno = file.error();
      PyErr_SetFromErrnoWithFilenameObject(PyExc_OSError, pathObject(bytes).ptr());
      // The exception object takes over the Python error set on the line before, so the two must
      // stay together; pybind11 hands that error back to the caller.
      throw py::error_already_set();
    }
    // The decoder's own reason is preferred; the general text stands in when it left the string
    // empty.
    throw py::value_error("path: " + (why.empty() ? std::string("not an image photoline can decode") : why));
  }
  return arrayFromMat(image, imageOrder);
}

// One mutex for the four ReadyScan wrappers, because they work on the same stored parameters and
// last colour. A lock of their own in each would not keep them apart. It is defined outside the
// ReadyScan condition, so a build without that library has no caller for it, hence maybe_unused.
[[maybe_unused]] std::mutex& readyScanLock() {
  static std::mutex lock;
  return lock;
}

#if defined(PHOTOLINE_HAS_StudioLift) && defined(PHOTOLINE_HAS_PhotoInspect)
// The file cut-out of photoline cutout --engine studio: the photo on white and its alpha in the folder.
py::object studioCutoutFile(const py::object& source, const py::object& outputFolder, bool keepShadow) {
  // Both paths are turned into plain strings while the GIL is held. The block below works on these
  // and on the three locals after them, which carry the outcome out to where Python errors may be
  // raised.
  const std::string src = pathBytes(source, "source");
  const std::string dir = pathBytes(outputFolder, "output_folder");
  Json line;
  std::string failure;
  bool unreadable = false;
  {
    Release release;
    // InputError is caught inside the GIL-free block and reduced to its text, because setting a
    // Python error needs the GIL. Exceptions of other types leave the function, and Release takes
    // the GIL back as the stack unwinds.
    try {
      inspect::Photo photo(src);
      // A photo that opened but has no colour pixels counts as unreadable without a message, so
      // failure stays empty and the text is made from the source path further down.
      if (photo.color().empty()) unreadable = true;
      if (!unreadable) {
        // The folder is made after the photo has proved readable, so a wrong source path does not
        // leave a new empty folder behind. It must exist before the next call, which puts its
        // pictures there.
        inspect::createFolder(dir);
        line = inspect::studioCutoutJson(photo, dir, keepShadow);
      }
    } catch (const InputError& e) {
      failure = e.what();
      // rfind with position 0 is a starts-with test: a message beginning "cannot read" blames the
      // photo, and one with those words further on does not. The wording of the InputError texts
      // therefore decides which exception the caller sees.
      unreadable = failure.rfind("cannot read", 0) == 0;
    }
  }
  if (unreadable) raiseReadError(failure.empty() ? "cannot read " + src : failure, src);
  if (!failure.empty()) {
    // The tuple becomes the arguments of OSError: errno None because no system code is known, then
    // the message, then the folder as filename. What reaches this point is a failure after or
    // besides reading, so the folder is named and not the photo.
    PyErr_SetObject(PyExc_OSError, py::make_tuple(py::none(), py::str(failure), pathObject(dir)).ptr());
    throw py::error_already_set();
  }
  // The result goes through JSON text and json.loads, so keys, number types and nulls come out
  // just as they would from parsing that text, with no second list of keys to maintain here.
  return py::module_::import("json").attr("loads")(py::str(jsonText(line)));
}
#endif

#ifdef PHOTOLINE_HAS_SceneLift
// The engine name picks the route first, and the other two engines return from their own
// functions. model, model_dir and recipe are passed to the learned engine alone, grey_patches and
// border_mode are used by the classic one. The rest of the body is the classic route: run the
// library, then look in the folder for what it made.
py::object cutout(const py::object& source, const py::object& outputFolder, bool greyPatches, bool borderMode,
                  const std::string& engine, const py::object& model, const py::object& modelDir,
                  const py::object& recipe, bool keepShadow) {
#ifdef PHOTOLINE_HAS_LearnedLift
  // In a build without the learned library this test is compiled out, and the name 'learned' ends
  // in the ValueError further down. The studio engine is treated the same way and needs both of
  // its libraries.
  if (engine == "learned") return learnedCutoutFile(source, outputFolder, model, modelDir, recipe);
#endif
#if defined(PHOTOLINE_HAS_StudioLift) && defined(PHOTOLINE_HAS_PhotoInspect)
  if (engine == "studio") return studioCutoutFile(source, outputFolder, keepShadow);
#endif
  if (engine != "classic")
    throw py::value_error("engine must be 'classic' or 'learned' (or 'studio'), not '" + engine + "'");
  // Refused instead of ignored, so that a caller who forgot engine='studio' does not take a
  // cut-out without its shadow for the real thing.
  if (keepShadow) throw py::value_error("keep_shadow is only for engine='studio'");
  const std::string src = pathBytes(source, "source");
  const std::string dir = pathBytes(outputFolder, "output_folder");
  // The strings are not const so that data() yields a writable wchar_t pointer. They must stay
  // alive and unchanged until the call below has returned.
  std::wstring wideSource = widePath(src), wideFolder = widePath(dir);
  int result = 0;
  std::string helperFailure;
  {
    Release release;
    result = background_removal::SceneLiftChecked(wideSource.data(), wideFolder.data(), greyPatches ? 1 : 0,
                                                  borderMode ? 1 : 0, helperFailure);
  }
  // A helper program that failed is never an empty result (as the command).
  const bool timedOut = helperFailure.find(" timed out after ") != std::string::npos;
  // A timeout is held back here, because variants finished before it may still be of use. It
  // becomes an error further down if the folder holds none. Every other helper failure raises at
  // once, whatever files exist.
  if (!helperFailure.empty() && !timedOut) throw std::runtime_error("cannot cut out " + src + ": " + helperFailure);
  py::list results;
  const std::string name = fileNameOf(src);
  // The error_code form of is_regular_file does not throw: a path that is missing or cannot be
  // examined simply counts as no result.
  std::error_code ec;
  // Four names are tried and the gaps are skipped. If result1_ and result3_ exist, the list has
  // two entries, so the variant must be read from the file name and not from the position in the
  // list.
  for (int v = 1; v <= 4; ++v) {
    // For a photo named shoe.jpg the first name tried is result1_shoe.jpg in the output folder.
    // The pattern has to match the names the library writes, or finished files are not found.
    const std::string path = joinPath(dir, "result" + std::to_string(v) + "_" + name);
    if (std::filesystem::is_regular_file(path, ec)) results.append(pathObject(path));
  }
  // With a timeout and two files on disk the caller gets those two; with a timeout and none, the
  // same error as for other helper failures.
  if (timedOut && results.empty()) throw std::runtime_error("cannot cut out " + src + ": " + helperFailure);
  return py::dict("result"_a = result, "results"_a = results);
}
#endif

#ifdef PHOTOLINE_HAS_StudioLift
// The in-process form of the studio engine: an array comes in and pictures go out as arrays, with
// no file written here. The same two steps always run, cutting out and then laying the cut-out on
// white, whatever 'found' turns out to be.
py::dict cutoutStudio(const py::object& image, bool keepShadow, const py::object& order) {
  const Order imageOrder = orderOf(order);
  const cv::Mat photo = matFromArray(image, "image", Depth::U8, imageOrder);
  studio_cutout::StudioOptions options;
  options.keepShadow = keepShadow;
  studio_cutout::StudioCutout cut;
  cv::Mat onWhite;
  {
    Release release;
    cut = studio_cutout::cutOutStudio(photo, options);
    // composeOnWhite needs both the photo and the finished cut, so it comes second. It stays in
    // the GIL-free block because it works on matrices alone.
    onWhite = studio_cutout::composeOnWhite(photo, cut);
  }
  const cv::Rect& b = cut.box;
  // The backdrop is stored blue first, so index 2 becomes "r" and index 0 "b"; cvRound turns 250.6
  // into 251. These named keys do not depend on the caller's order. Of the pictures, on_white
  // alone is given that order: alpha and shadow have one value per pixel and no channels to swap.
  // An empty reason is reported as None.
  return py::dict("found"_a = cut.found, "reason"_a = cut.reason.empty() ? py::object(py::none()) : py::str(cut.reason),
                  "touchesEdge"_a = cut.touchesEdge, "quality"_a = cut.quality,
                  "backdrop"_a = py::dict("r"_a = cvRound(cut.backdrop[2]), "g"_a = cvRound(cut.backdrop[1]),
                                          "b"_a = cvRound(cut.backdrop[0])),
                  "product"_a = py::dict("x"_a = b.x, "y"_a = b.y, "width"_a = b.width, "height"_a = b.height),
                  "alpha"_a = arrayFromMat(cut.alpha), "shadow"_a = arrayFromMat(cut.shadow),
                  "on_white"_a = arrayFromMat(onWhite, imageOrder));
}
#endif

#ifdef PHOTOLINE_HAS_IntricacyGauge
py::dict complexity(const py::object& image, const py::object& order) {
  const Order imageOrder = orderOf(order);
  cv::Mat mat = matFromArray(image, "image", Depth::U8, imageOrder);
  // A start value the export cannot produce shows whether it wrote a score at all. A cornerScore
  // still 0 after the call becomes None, while -1 and scores such as 7 are passed on as they are.
  constexpr int kUntouched = 0;  // the export writes -1 or a score of at least 1
  int cornerScore = kUntouched, result = 0;
  {
    Release release;
    result = IntricacyGauge(mat, cornerScore);
  }
  return py::dict("result"_a = result, "cornerScore"_a = orNone(cornerScore != kUntouched, cornerScore));
}
#endif

#ifdef PHOTOLINE_HAS_FlatSurround
py::dict plainBackground(const py::object& image, const py::object& order) {
  const Order imageOrder = orderOf(order);
  // Both depths are accepted here, unlike most of the neighbouring wrappers, which ask for U8.
  cv::Mat mat = matFromArray(image, "image", Depth::U8OrU16, imageOrder);
  cv::Mat mask;
  int score = 0;
  {
    Release release;
    score = checkFlatSurround(mat, nullptr, 0, mask);
  }
  // The mask is converted without the caller's order, having a single channel. It is larger than
  // the photo: for one of 100 rows and 80 columns it has 102 and 82, so the two arrays cannot be
  // indexed alike.
  return py::dict("score"_a = score, "mask"_a = arrayFromMat(mask));
}

py::dict plainBackgroundLegacy(const py::object& image, int tolerance, const py::object& order) {
  const Order imageOrder = orderOf(order);
  // The limits themselves are allowed: 0 and 255 pass, -1 and 256 raise. The test comes before the
  // image is converted, so a wrong tolerance is reported first.
  if (tolerance < 0 || tolerance > 255) throw py::value_error("tolerance must be 0..255");
  cv::Mat mat = matFromArray(image, "image", Depth::U8OrU16, imageOrder);
  // The mutex is static inside the function, so the calls share it although each has its own
  // locals. No other function enters this export, which is why the lock needs no wider scope.
  static std::mutex legacyLock;  // the legacy test keeps a module-wide counter
  int score = 0;
  {
    // Release must come before the lock. With the two swapped, a thread could wait for the mutex
    // while holding the GIL, and the owner of the mutex would wait for the GIL at the end of its
    // block: neither could go on. In this order the lock is given up first on the way out, and the
    // GIL is taken back after that.
    Release release;
    const std::lock_guard<std::mutex> lock(legacyLock);
    score = checkFlatSurround_old(mat, nullptr, tolerance);
  }
  return py::dict("score"_a = score);
}
#endif

#ifdef PHOTOLINE_HAS_SurroundScore
// The library opens the file itself, so there is no array and no order argument. The colours come
// back under their own names, which makes the channel order irrelevant.
py::dict grade(const py::object& path) {
  std::wstring wide = widePath(pathBytes(path, "path"));
  // The braces zero the fields, so the structure has defined contents before the export's returned
  // copy replaces it.
  BgGraderInfo info{};
  {
    Release release;
    info = getBgInfo(wide.data());
  }
  return py::dict("found"_a = info.found, "transparent"_a = info.transparent, "red"_a = info.red,
                  "green"_a = info.green, "blue"_a = info.blue, "varianceRed"_a = info.varianceRed,
                  "varianceGreen"_a = info.varianceGreen, "varianceBlue"_a = info.varianceBlue,
                  "grade"_a = info.grade, "top"_a = info.top, "bottom"_a = info.bottom, "left"_a = info.left,
                  "right"_a = info.right);
}
#endif

#ifdef PHOTOLINE_HAS_ReadyScan
// The three ReadyScan steps in one go: store the parameters, measure, read the colour back. color
// reaches C++ through pybind11's optional and tuple conversion, so None means no colour and a
// tuple that does not have three integers is a TypeError before this body runs. The components are
// always red, green, blue, whatever the order of the image.
py::dict backgroundRate(const py::object& image, const std::optional<std::tuple<int, int, int>>& color,
                        int tolerance, const py::object& order) {
  const Order imageOrder = orderOf(order);
  cv::Mat mat = matFromArray(image, "image", Depth::U8, imageOrder);
  // The range test applies to a colour the caller gave. Its r, g and b live in this block alone
  // and are separate from the ones unpacked below.
  if (color) {
    const auto [r, g, b] = *color;
    if (r < 0 || r > 255 || g < 0 || g > 255 || b < 0 || b > 255)
      throw py::value_error("color components must be 0..255");
  }
  // White is a filler when no colour was given: setParams is also told, by has_value(), that the
  // colour is not a chosen one.
  const auto [r, g, b] = color.value_or(std::make_tuple(255, 255, 255));
  bool accepted = false, transparent = false;
  float rate = 0.0f;
  int result = 0, outR = 0, outG = 0, outB = 0;
  {
    Release release;
    // The lock covers the three calls as one unit. If it were taken for each call, another thread
    // could store its own parameters before the measurement, or measure its own image before the
    // colour is read. It follows Release for the reason given at the legacy score.
    const std::lock_guard<std::mutex> lock(readyScanLock());
    // A refusal does not stop the run. With a tolerance of 9 setParams answers false, the
    // measurement still takes place, and the caller learns of it from the 'setParams' key.
    accepted = setParams(color.has_value(), r, g, b, tolerance);
    result = detectBackgroundRate(mat, nullptr, rate);
    // This reports the colour of the last measurement, so it has to follow detectBackgroundRate.
    getBackgroundColor(outR, outG, outB, transparent);
  }
  return py::dict("result"_a = result, "setParams"_a = accepted, "rate"_a = shortestFloat(rate), "R"_a = outR, "G"_a = outG,
                  "B"_a = outB, "isTrans"_a = transparent);
}

// The lock is awaited with the GIL held. That cannot block for good because the wrappers that
// measure give the lock up before they ask for the GIL again; a new user of this lock must keep to
// the same order. background_rate goes through the same setParams, so the two write the same
// stored parameters.
bool setParamsPy(bool definedBkg, int r, int g, int b, int colorDiff) {
  const std::lock_guard<std::mutex> lock(readyScanLock());
  return setParams(definedBkg, r, g, b, colorDiff);
}

// Answers for the last measurement made by whichever thread made it, since the state belongs to
// the module and not to the caller. The lock is dropped before the dict is built.
py::dict getBackgroundColorPy() {
  int r = 0, g = 0, b = 0;
  bool transparent = false;
  {
    const std::lock_guard<std::mutex> lock(readyScanLock());
    getBackgroundColor(r, g, b, transparent);
  }
  return py::dict("R"_a = r, "G"_a = g, "B"_a = b, "isTrans"_a = transparent);
}

// Measures with whatever parameters are stored. The lock lasts for this one call, so with several
// threads a sequence of set_params, detect_background_rate and get_background_color can be
// interleaved with another; background_rate does the three under one lock.
py::dict detectBackgroundRatePy(const py::object& image, const py::object& order) {
  const Order imageOrder = orderOf(order);
  cv::Mat mat = matFromArray(image, "image", Depth::U8, imageOrder);
  float rate = 0.0f;
  int result = 0;
  {
    Release release;
    const std::lock_guard<std::mutex> lock(readyScanLock());
    result = detectBackgroundRate(mat, nullptr, rate);
  }
  // The rate is widened to a double as it stands, so 0.1f arrives as 0.10000000149011612, where
  // background_rate would give 0.1. Compare the two with a tolerance.
  return py::dict("result"_a = result, "rate"_a = rate);
}
#endif

#ifdef PHOTOLINE_HAS_BagPlacer
py::dict bagMargins(const py::object& image, int margin, int width, const py::object& order) {
  const Order imageOrder = orderOf(order);
  cv::Mat mat = matFromArray(image, "image", Depth::U8, imageOrder);
  RECT rect{};
  int result = 0;
  {
    Release release;
    result = AligmentForBags(mat, nullptr, margin, width, rect);
  }
  // The rectangle starts as zeros, and a zero is also a possible distance for a bag that touches
  // the edge. Turning the four values into None on other results keeps a refusal from looking like
  // such a bag.
  const bool written = result == 0;  // the rectangle is written only when measured
  return py::dict("result"_a = result, "left"_a = orNone(written, rect.left), "top"_a = orNone(written, rect.top),
                  "right"_a = orNone(written, rect.right), "bottom"_a = orNone(written, rect.bottom));
}
#endif

#ifdef PHOTOLINE_HAS_SharpnessProbe
py::dict focus(const py::object& image, const py::object& order) {
  const Order imageOrder = orderOf(order);
  cv::Mat mat = matFromArray(image, "image", Depth::U8, imageOrder);
  // Release sits inside the lambda, so the GIL is held again before control returns to onImage,
  // whether the library returns or throws. Taking it out of the lambda would leave onImage running
  // without the GIL.
  const int grade = onImage("image", mat, "focus", [&] {
    Release release;
    return SharpnessProbeNew(mat);
  });
  return py::dict("grade"_a = grade);
}
#endif

#ifdef PHOTOLINE_HAS_OverlaySpotter
// Both watermark wrappers turn the name into the library's constant here, so they accept the same
// spellings. The match is exact: "ORB" and "fast_orb" raise.
MATCHING_METHOD matchingMethod(const std::string& name) {
  if (name == "akaze") return METHOD_AKAZE;
  if (name == "orb") return METHOD_ORB;
  if (name == "fast-orb") return METHOD_FAST_ORB;
  throw py::value_error("method must be 'akaze', 'orb' or 'fast-orb', not '" + name + "'");
}

py::dict watermark(const py::object& photo, const py::object& mark, const std::string& method,
                   const py::object& order) {
  const Order imageOrder = orderOf(order);
  // The name is checked before the two arrays are converted, so a misspelt method costs no work on
  // large images.
  const MATCHING_METHOD m = matchingMethod(method);
  cv::Mat photoMat = matFromArray(photo, "photo", Depth::U8, imageOrder);
  // The mark is read in the same order as the photo. A caller whose two arrays differ in channel
  // order has to convert one of them first.
  cv::Mat markMat = matFromArray(mark, "mark", Depth::U8, imageOrder);
  int result = 0;
  {
    Release release;
    result = overlaySpotter(photoMat, markMat, m);
  }
  return py::dict("result"_a = result);
}

py::dict watermarkFiles(const py::object& photoPath, const py::object& markPath, const std::string& method) {
  const MATCHING_METHOD m = matchingMethod(method);
  // The two wide strings are named locals because the export gets bare pointers into them, which
  // must hold until it returns.
  std::wstring photo = widePath(pathBytes(photoPath, "photo_path")), mark = widePath(pathBytes(markPath, "mark_path"));
  int result = 0;
  {
    Release release;
    result = overlaySpotters(photo.data(), mark.data(), m);
  }
  return py::dict("result"_a = result);
}
#endif

#ifdef PHOTOLINE_HAS_FrameSense
py::dict border(const py::object& image, const py::object& order) {
  const Order imageOrder = orderOf(order);
  cv::Mat mat = matFromArray(image, "image", Depth::U8, imageOrder);
  bool found = false;
  // found is captured by reference and filled while the lambda runs; the status is the lambda's
  // return value. The dict is built in a later statement, so it sees the final value.
  const int result = onImage("image", mat, "border", [&] {
    Release release;
    return isBorder(mat, found);
  });
  return py::dict("result"_a = result, "found"_a = found);
}
#endif

#ifdef PHOTOLINE_HAS_LightMeter
py::dict exposure(const py::object& image, const py::object& order) {
  const Order imageOrder = orderOf(order);
  // 16-bit arrays are let through on purpose: the library refuses them itself, and the caller gets
  // result 1 instead of an exception.
  cv::Mat mat = matFromArray(image, "image", Depth::U8OrU16, imageOrder);
  int over = 0, under = 0, result = 0;
  {
    Release release;
    result = exprosureLevel(mat, nullptr, over, under);
  }
  // Zero is a real exposure level and also the start value of both counters, so the levels are
  // shown only for result 0 and are None otherwise.
  return py::dict("result"_a = result, "over"_a = orNone(result == 0, over), "under"_a = orNone(result == 0, under));
}
#endif

#ifdef PHOTOLINE_HAS_DermaPatch
// Builds Python objects and so must run with the GIL held, after the search for blobs has ended.
// The skin wrapper further down uses it too, so a build with PersonaFinder also needs DermaPatch.
// The area is the blob's own, not width times height of its box.
py::list blobList(const CBlobResult& blobs) {
  py::list list;
  for (int i = 0; i < blobs.GetNumBlobs(); ++i) {
    const CBlob& blob = blobs.GetBlob(i);
    const cv::Rect& box = blob.GetBoundingBox();
    list.append(py::dict("area"_a = blob.Area(), "x"_a = box.x, "y"_a = box.y, "width"_a = box.width,
                         "height"_a = box.height));
  }
  return list;
}

// Two ways to the same kind of result: the matrix goes straight to the default rule, or through an
// old-style image header to the HSV rule. Release spans the whole body, so nothing in here may
// touch a Python object.
CBlobResult skinBlobsOf(const cv::Mat& mat, bool hsv) {
  Release release;
  if (!hsv) return GetSkinBlockFromMat(mat);
  // cvIplImage makes a header that points at the pixels of mat and copies none. mat must therefore
  // outlive the call, and there is no image to release afterwards.
  IplImage header = cvIplImage(mat);
  return GetSkinBlock(&header, false);
}

py::list skinBlobs(const py::object& image, bool hsv, const py::object& order) {
  const Order imageOrder = orderOf(order);
  cv::Mat mat = matFromArray(image, "image", Depth::U8, imageOrder);
  // The inner call finishes first, with the GIL taken back, and its result lives until blobList
  // has copied the numbers out.
  return blobList(onImage("image", mat, "skin_blobs", [&] { return skinBlobsOf(mat, hsv); }));
}
#endif

#ifdef PHOTOLINE_HAS_PersonaFinder
py::dict skin(const py::object& image, bool hsv, const py::object& order) {
  const Order imageOrder = orderOf(order);
  cv::Mat mat = matFromArray(image, "image", Depth::U8, imageOrder);
  // Stops an array without pixels before either library sees it, so both calls below can count on
  // at least one pixel.
  if (mat.empty()) throw py::value_error("image must have pixels");
  bool hasSkin = false;
  int percent = 0, result = 0;
  {
    Release release;
    result = HaveSkin(mat, hasSkin, percent);
  }
  // A second, separate pass over the same matrix. hsv changes the rule for these blobs alone;
  // hasSkin and skinPercent come from HaveSkin, which is not told of it, so the blobs need not add
  // up to the percentage.
  py::list blobs = blobList(onImage("image", mat, "skin", [&] { return skinBlobsOf(mat, hsv); }));
  return py::dict("result"_a = result, "hasSkin"_a = hasSkin, "skinPercent"_a = percent, "blobs"_a = blobs);
}

py::dict humanModel(const py::object& image, const py::object& order) {
  const Order imageOrder = orderOf(order);
  cv::Mat mat = matFromArray(image, "image", Depth::U8, imageOrder);
  int model = 0, result = 0;
  {
    Release release;
    result = HumanModelDll(mat, model);
  }
  return py::dict("result"_a = result, "model"_a = model);
}
#endif

#ifdef PHOTOLINE_HAS_PictureFacts
// A profile name (zero-terminated UTF-16, at most `capacity` units) as str;
// a lone surrogate becomes U+FFFD, as in the CLI's output.
py::str profileText(const char16_t* name, std::size_t capacity) {
  // The capacity bounds the read if the terminator is absent, so a name that fills its field is
  // cut there instead of running into the memory behind it.
  return py::str(photoline::utf16ToUtf8(name, capacity));
}

// Shared by info and profile so that both give a profile the same shape. The 256 is a count of
// UTF-16 units, not bytes, and must not exceed the length of the name field.
py::dict profileDict(const ProfileInfo& profile) {
  return py::dict("status"_a = profile.status, "name"_a = profileText(profile.name, 256));
}

py::dict info(const py::object& path) {
  std::wstring wide = widePath(pathBytes(path, "path"));
  ImageInfo facts{};
  {
    Release release;
    facts = GetPictureFacts(wide.data());
  }
  // There are two statuses here: the outer one is for the file, the one inside 'profile' for the
  // colour profile. An unreadable file is reported through the status and not raised, so callers
  // must look at it before trusting the sizes.
  return py::dict("width"_a = facts.width, "height"_a = facts.height, "channels"_a = facts.channels,
                  "interlace"_a = facts.interlace, "jpegProbeValue"_a = facts.jpegProbeValue,
                  "bitDepth"_a = facts.bitDepth, "bitsPerPixel"_a = facts.bitsPerPixel,
                  "reserved1"_a = facts.reserved1, "colorType"_a = facts.colorType,
                  "profile"_a = profileDict(facts.profile), "reserved2"_a = facts.reserved2,
                  "transparent"_a = facts.transparent, "status"_a = facts.status);
}

// Uses the profile export directly and returns the bare profile dict, which info nests under its
// 'profile' key.
py::dict profile(const py::object& path) {
  std::wstring wide = widePath(pathBytes(path, "path"));
  ProfileInfo p{};
  {
    Release release;
    p = ProfileName(wide.data());
  }
  return profileDict(p);
}
#endif

#ifdef PHOTOLINE_HAS_Downsizer
// Takes an array but writes a file, so order describes the input alone and no picture comes back.
// max_side is handed on as given; a refusal by the library shows in the result code.
py::dict downsize(const py::object& image, const py::object& outPath, int maxSide, const std::string& method,
                  const py::object& order) {
  const Order imageOrder = orderOf(order);
  cv::Mat mat = matFromArray(image, "image", Depth::U8OrU16, imageOrder);
  std::wstring out = widePath(pathBytes(outPath, "out_path"));
  int result = 0;
  // Release belongs to the branch and not to the whole function, so the GIL is held again before
  // the result dict is built and is never given up on the way to the ValueError for an unknown
  // method.
  if (method == "area") {
    Release release;
    result = Downsizer(mat, out.data(), maxSide, zkResamplingArea);
  } else if (method == "block") {
#ifdef PHOTOLINE_HAS_DownsizerLib
    Release release;
    result = AreaResampling(mat, out.data(), maxSide);
#endif
  } else {
    throw py::value_error("method must be 'area' or 'block', not '" + method + "'");
  }
  return py::dict("result"_a = result);
}

// The codes are not those of downsize: there 1 means written, here 0 means written and 1 an
// unsupported method. Code that handles both must not share one success test.
py::dict downsizeFile(const py::object& inPath, const py::object& outPath, int maxSide) {
  std::wstring in = widePath(pathBytes(inPath, "in_path")), out = widePath(pathBytes(outPath, "out_path"));
  int result = 0;
  {
    Release release;
    result = Downsizer_FreeImage(in.data(), out.data(), maxSide, zkResamplingArea);
  }
  return py::dict("result"_a = result);
}
#endif

#ifdef PHOTOLINE_HAS_libPairCompare
py::object convert4channelsPy(const py::object& image, const py::object& order) {
  const Order imageOrder = orderOf(order);
  cv::Mat src = matFromArray(image, "image", Depth::U8, imageOrder);
  cv::Mat dst;
  bool done = false;
  {
    Release release;
    done = convert4channels(src, dst);
  }
  // The flag decides, not the matrix: when the export answers false, dst is dropped and the caller
  // gets None instead of an exception.
  return done ? arrayFromMat(dst, imageOrder) : py::object(py::none());
}

py::object make3channelsPy(const py::object& image, const py::object& order) {
  const Order imageOrder = orderOf(order);
  // The export works in place: never on the caller's array.
  cv::Mat mat = matFromArray(image, "image", Depth::U8, imageOrder).clone();
  bool done = false;
  {
    Release release;
    done = make3channels(mat);
  }
  // On failure the private copy is discarded, so a half-converted picture does not reach the
  // caller.
  return done ? arrayFromMat(mat, imageOrder) : py::object(py::none());
}

// Returns the bare picture or None, while findDifferencesPy wraps a similar picture in a dict with
// a code and sizes. The output matrix starts empty and is filled by the export.
py::object diffImagesPy(const py::object& first, const py::object& second, int threshold, const py::object& order) {
  const Order imageOrder = orderOf(order);
  cv::Mat a = matFromArray(first, "first", Depth::U8, imageOrder);
  cv::Mat b = matFromArray(second, "second", Depth::U8, imageOrder), result;
  bool done = false;
  {
    Release release;
    done = diffImages(a, b, result, threshold);
  }
  return done ? arrayFromMat(result, imageOrder) : py::object(py::none());
}

py::dict findDifferencesPy(const py::object& first, const py::object& second, int threshold, const py::object& order) {
  const Order imageOrder = orderOf(order);
  // Zero is allowed; a negative threshold raises before either array is converted.
  if (threshold < 0) throw py::value_error("threshold must be 0 or more");
  cv::Mat a = matFromArray(first, "first", Depth::U8, imageOrder);
  cv::Mat b = matFromArray(second, "second", Depth::U8, imageOrder), result;
  int code = 0;
  {
    Release release;
    code = findDifferences(a, b, result, threshold);
  }
  // The sizes are read from the result matrix and not from the inputs. If the export leaves it
  // empty, width and height are 0, so the code in 'result' should be read first.
  return py::dict("result"_a = code, "width"_a = result.cols, "height"_a = result.rows,
                  "image"_a = arrayFromMat(result, imageOrder));
}
#endif

}  // namespace

// Fills the module with one Python name per wrapper. Names are registered under the same
// conditions as their libraries, so in a build without one the attribute is absent and hasattr can
// test for it. pybind11 matches arg() entries to C++ parameters by position, not by spelling: when
// a parameter is added or moved, its arg() must move with it, or values land in the wrong place.
void bindExports(py::module_& m) {
  using py::arg;
  // Registered without a condition, because it relies on OpenCV and the common code alone. After
  // kw_only an argument must be named: read_image(p, "grey") works, while a third positional value
  // is a TypeError.
  m.def("read_image", &readImagePy, arg("path"), arg("mode") = "color", py::kw_only(), arg("order") = py::none(),
        "Read an image file as the photoline command does (OpenCV imread): mode 'color' (H x W x 3\n"
        "uint8 BGR), 'unchanged' (as stored: grey, alpha, 16-bit kept) or 'grey'. OSError when unreadable.");
#ifdef PHOTOLINE_HAS_SceneLift
  m.def("cutout", &cutout, arg("source"), arg("output_folder"), py::kw_only(), arg("grey_patches") = false,
        arg("border_mode") = false, arg("engine") = "classic", arg("model") = py::none(),
        arg("model_dir") = py::none(), arg("recipe") = py::none(), arg("keep_shadow") = false,
        "Cut the product out of the photo file `source` into four variants on white in `output_folder`\n"
        "(which must exist): result1_ .. result4_ + the photo's name (SceneLift).\n\n"
        "Returns {'result': 0, 'results': [the result files that exist after the call]}.\n"
        "grey_patches adds low-saturation grey patches near the product; border_mode is for products\n"
        "touching the photo's edge. Runs potrace and ImageMagick convert.\n\n"
        "engine='learned' cuts out with a segmentation network instead (model, model_dir, recipe as for\n"
        "LearnedModel): learned_ + the photo's name on white and learned_alpha_ + its stem + .png, with\n"
        "{'result', 'results', 'engine', 'model', 'found', 'alpha'} as photoline cutout --engine learned.\n\n"
        "engine='studio' is the studio cut-out of photoline cutout --engine studio: studio_ + the photo's\n"
        "name on white and studio_alpha_ + its stem + .png (the folder is made when missing), with the\n"
        "command's keys ('result', 'results', 'engine', 'found', 'reason', 'touchesEdge', 'quality',\n"
        "'backdrop', 'product', 'alpha'); keep_shadow keeps the contact shadow, soft grey on white.");
#endif
#ifdef PHOTOLINE_HAS_StudioLift
  m.def("cutout_studio", &cutoutStudio, arg("image"), py::kw_only(), arg("keep_shadow") = false,
        arg("order") = py::none(),
        "Cut the product out of a plain studio backdrop, in process (StudioLift). image: uint8 BGR\n"
        "H x W x 3 (grey and BGRA are taken too).\n\n"
        "Returns the keys of `photoline cutout --engine studio` ('found', 'reason', 'touchesEdge',\n"
        "'quality', 'backdrop', 'product') with the pictures: 'alpha' (H x W uint8, 255 product),\n"
        "'shadow' (H x W uint8, the contact shadow found) and 'on_white' (H x W x 3, the product on\n"
        "white; keep_shadow lays the shadow on it as soft grey).");
#endif
#ifdef PHOTOLINE_HAS_IntricacyGauge
  m.def("complexity", &complexity, arg("image"), py::kw_only(), arg("order") = py::none(),
        "Corner score of the product outline (IntricacyGauge). image: uint8 BGR, H x W x 3.\n\n"
        "Returns {'result': 0 scored or 2 no pixels, 'cornerScore': int >= 1, -1 for no pixels,\n"
        "or None when no product was found}.");
#endif
#ifdef PHOTOLINE_HAS_FlatSurround
  m.def("plain_background", &plainBackground, arg("image"), py::kw_only(), arg("order") = py::none(),
        "How much of the photo one plain background colour covers (checkFlatSurround).\n\n"
        "Returns {'score': percentage of the image area, below 40 or at least 50 (50+ means plain),\n"
        "-1 for an unsupported layout; 'mask': uint8 array (H + 2) x (W + 2), 255 on the background,\n"
        "or None}.");
  // tolerance stands before kw_only, so it may be given by position, as in
  // plain_background_legacy(image, 20); order may not.
  m.def("plain_background_legacy", &plainBackgroundLegacy, arg("image"), arg("tolerance") = 10, py::kw_only(),
        arg("order") = py::none(),
        "The older region-merging score (checkFlatSurround_old); tolerance 0..255.\n\n"
        "Returns {'score': int, -1 for an empty image or unsupported layout}.");
#endif
#ifdef PHOTOLINE_HAS_SurroundScore
  m.def("grade", &grade, arg("path"),
        "Background grade of an image file (getBgInfo).\n\n"
        "Returns {'found', 'transparent' (0/1), 'red', 'green', 'blue' (mean background colour 0..255),\n"
        "'varianceRed', 'varianceGreen', 'varianceBlue', 'grade' (26..100, higher is cleaner),\n"
        "'top', 'bottom', 'left', 'right' (product margins in pixels)}; -1 where there is none.");
#endif
#ifdef PHOTOLINE_HAS_ReadyScan
  m.def("background_rate", &backgroundRate, arg("image"), py::kw_only(), arg("color") = py::none(),
        arg("tolerance") = 0, arg("order") = py::none(),
        "Share of the border frame in the background colour (setParams + detectBackgroundRate).\n"
        "color: (R, G, B) to measure against (default: the most frequent frame colour);\n"
        "tolerance: per channel, 0..5.\n\n"
        "Returns {'result', 'setParams' (bool: parameters accepted), 'rate' (0..1), 'R', 'G', 'B',\n"
        "'isTrans' (bool)}.");
  // The five values have no defaults and may be given by position, so their sequence is part of
  // the interface: the flag first, then red, green, blue, then the difference.
  m.def("set_params", &setParamsPy, arg("defined_background"), arg("r"), arg("g"), arg("b"), arg("color_diff"),
        "Store the background-rate colour parameters (module-wide); False when color_diff is outside 0..5.");
  m.def("get_background_color", &getBackgroundColorPy,
        "The colour of the last background-rate measurement: {'R', 'G', 'B', 'isTrans'}.");
  m.def("detect_background_rate", &detectBackgroundRatePy, arg("image"), py::kw_only(), arg("order") = py::none(),
        "The background rate with the stored parameters: {'result', 'rate'}.");
#endif
#ifdef PHOTOLINE_HAS_BagPlacer
  m.def("bag_margins", &bagMargins, arg("image"), py::kw_only(), arg("margin") = -1, arg("width") = 500,
        arg("order") = py::none(),
        "Distances from a bag's outline to the four image edges (AligmentForBags).\n"
        "margin: -1 means 15, in pixels of the working image; width: working width.\n\n"
        "Returns {'result': 0 measured, 1 refused, -2 unsupported channels; 'left', 'top', 'right',\n"
        "'bottom': pixels, None unless measured}.");
#endif
#ifdef PHOTOLINE_HAS_SharpnessProbe
  m.def("focus", &focus, arg("image"), py::kw_only(), arg("order") = py::none(),
        "Focus grade of a uint8 photo (SharpnessProbeNew), BGR H x W x 3 or grey H x W.\n\n"
        "Returns {'grade': 0 no sharp detail, 1 sharp over part of the detail, 2 sharp}.");
#endif
#ifdef PHOTOLINE_HAS_OverlaySpotter
  m.def("watermark", &watermark, arg("photo"), arg("mark"), py::kw_only(), arg("method") = "akaze",
        arg("order") = py::none(),
        "Features of a known watermark found in a photo (overlaySpotter); method 'akaze', 'orb', 'fast-orb'.\n\n"
        "Returns {'result': the number of distinct good matches (akaze); orb and fast-orb report 0 or -1}.");
  m.def("watermark_files", &watermarkFiles, arg("photo_path"), arg("mark_path"), py::kw_only(),
        arg("method") = "akaze", "The file-path form (overlaySpotters): reads nothing, {'result': 0}.");
#endif
#ifdef PHOTOLINE_HAS_FrameSense
  m.def("border", &border, arg("image"), py::kw_only(), arg("order") = py::none(),
        "Whether the photo carries a large, convex, centred border outline (isBorder).\n"
        "image: uint8 with 3 or 4 channels.\n\nReturns {'result': 0, 'found': bool}.");
#endif
#ifdef PHOTOLINE_HAS_LightMeter
  m.def("exposure", &exposure, arg("image"), py::kw_only(), arg("order") = py::none(),
        "Over- and under-exposure levels (exprosureLevel); grey or BGR, uint8 (uint16 is refused: result 1).\n\n"
        "Returns {'result': 0 or 1, 'over', 'under': 0..100, None when refused}.");
#endif
#ifdef PHOTOLINE_HAS_DermaPatch
  m.def("skin_blobs", &skinBlobs, arg("image"), py::kw_only(), arg("hsv") = false, arg("order") = py::none(),
        "Skin blobs of a uint8 BGR photo (GetSkinBlockFromMat; hsv=True: GetSkinBlock's HSV rule).\n\n"
        "Returns [{'area', 'x', 'y', 'width', 'height'}, ...].");
#endif
#ifdef PHOTOLINE_HAS_PersonaFinder
  m.def("skin", &skin, arg("image"), py::kw_only(), arg("hsv") = false, arg("order") = py::none(),
        "Skin share and skin blobs of a photo (HaveSkin plus the blobs).\n\n"
        "Returns {'result': 0 or 2 (no pixels), 'hasSkin': bool, 'skinPercent': truncated percent,\n"
        "'blobs': [{'area', 'x', 'y', 'width', 'height'}]}.");
  m.def("human_model", &humanModel, arg("image"), py::kw_only(), arg("order") = py::none(),
        "Whether a human model is shown (HumanModelDll): {'result': 0, 'model': 0 (no model)}.");
#endif
#ifdef PHOTOLINE_HAS_PictureFacts
  m.def("info", &info, arg("path"),
        "File facts of an image file (GetPictureFacts).\n\n"
        "Returns {'width', 'height', 'channels', 'interlace' (PNG: 0/1), 'jpegProbeValue', 'bitDepth',\n"
        "'bitsPerPixel', 'reserved1', 'colorType', 'profile': {'status', 'name'}, 'reserved2',\n"
        "'transparent' (bool), 'status' (0 done, 5 unreadable)}.");
  m.def("profile", &profile, arg("path"),
        "Colour-profile name of an image file (ProfileName): {'status': 0, 1 raw with profile, 5 unreadable,\n"
        "'name': str}.");
#endif
#ifdef PHOTOLINE_HAS_Downsizer
  // max_side has no default, so leaving it out is a TypeError raised by pybind11 before the image
  // is converted.
  m.def("downsize", &downsize, arg("image"), arg("out_path"), arg("max_side"), py::kw_only(),
        arg("method") = "area", arg("order") = py::none(),
        "Shrink an image to a longer side of max_side and write it (method 'area': Downsizer,\n"
        "'block': AreaResampling).\n\nReturns {'result': 1 written, -1 unsupported method, -2 refused}.");
  m.def("downsize_file", &downsizeFile, arg("in_path"), arg("out_path"), arg("max_side"),
        "Shrink an image file (Downsizer_FreeImage).\n\n"
        "Returns {'result': 0 written, 1 unsupported method, 5 unreadable input, -2 refused}.");
#endif
#ifdef PHOTOLINE_HAS_libPairCompare
  // threshold follows kw_only and has no default, which makes it a required keyword: diff(a, b)
  // and diff(a, b, 10) both raise TypeError, diff(a, b, threshold=10) runs. diff_images follows
  // the same rule.
  m.def("diff", &findDifferencesPy, arg("first"), arg("second"), py::kw_only(), arg("threshold"),
        arg("order") = py::none(),
        "Difference picture of two versions of an image (findDifferences).\n\n"
        "Returns {'result': 0 made or 1, 'width', 'height', 'image': uint8 BGR array or None}.");
  m.def("diff_images", &diffImagesPy, arg("first"), arg("second"), py::kw_only(), arg("threshold"),
        arg("order") = py::none(),
        "The difference picture of two uint8 BGR images (diffImages), or None.");
  m.def("convert4channels", &convert4channelsPy, arg("image"), py::kw_only(), arg("order") = py::none(),
        "A four-channel image flattened onto three channels (alpha 0 gives white), or None.");
  m.def("make3channels", &make3channelsPy, arg("image"), py::kw_only(), arg("order") = py::none(),
        "A copy of the image brought to three channels (grey copied, alpha flattened), or None.");
#endif
}

}  // namespace photoline::python
