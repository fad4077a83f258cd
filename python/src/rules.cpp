// Rule profiles, verdicts and the batch report: the functions `photoline check
// --profile` and `photoline report` call, with dicts in and out.
#include <pybind11/stl.h>

#include "python.h"

#ifdef PHOTOLINE_HAS_PhotoInspect
#include "PhotoInspect/PhotoInspect.h"
#endif
#ifdef PHOTOLINE_HAS_RuleBook
#include "RuleBook/RuleBook.h"
#endif
#ifdef PHOTOLINE_HAS_BatchReport
#include "BatchReport/BatchReport.h"
#endif
#include "common/json.h"

namespace photoline::python {
namespace {

// A dict (or list, ...) or a JSON text as the JSON value the libraries take; a
// path escaped by os.fsdecode comes back as its bytes, as in the CLI's lines.
Json jsonFromPython(const py::handle& value, const char* argument) {
  std::string text;
  // A str counts as JSON text already and goes to the parser unchanged. Running it through dumps
  // would turn '{"a": 1}' into a quoted JSON string, and the callers' is_object() checks would
  // then refuse it.
  if (py::isinstance<py::str>(value)) {
    text = value.cast<std::string>();
  } else {
    try {
      text = py::module_::import("json").attr("dumps")(value).cast<std::string>();
    } catch (py::error_already_set& e) {
      // dumps raises TypeError for an object it cannot write and ValueError for a circular one.
      // Both come out as a TypeError naming the argument; anything else, such as
      // KeyboardInterrupt, passes through untouched.
      if (!e.matches(PyExc_TypeError) && !e.matches(PyExc_ValueError)) throw;
      throw py::type_error(std::string(argument) + " must be a dict or a JSON text: " + e.what());
    }
  }
  try {
    return parseJson(text);
  } catch (const Json::exception& e) {
    // Bad text is a ValueError, while an object that cannot become text is a TypeError, so a
    // caller can tell the two apart.
    throw py::value_error(std::string(argument) + " is not JSON: " + e.what());
  }
}

// Goes by way of text so that the caller gets ordinary Python dicts, lists and numbers built by
// json.loads. It runs Python code, so no Release may be alive when it is called.
py::object pythonFromJson(const Json& value) {
  return py::module_::import("json").attr("loads")(py::str(jsonText(value)));
}

#ifdef PHOTOLINE_HAS_RuleBook
// A built-in profile's name, a profile file, or a profile as load_profile gives it.
verdict::Profile profileFrom(const py::handle& profile) {
  verdict::ProfileLoad load;
  // Only a dict is parsed in place. Unlike a check line, a str here is a name or a file path,
  // never JSON text, so '{"name": ...}' passed as a str would be looked up as a profile of that
  // name.
  if (py::isinstance<py::dict>(profile)) {
    load = verdict::parseProfile(jsonText(jsonFromPython(profile, "profile")), "profile");
  } else {
    // The Python object is turned into a plain string before Release begins, because no Python
    // object may be touched while Release is alive. Its scope ends with this branch, before the
    // caller works with Python again.
    const std::string nameOrFile = pathBytes(profile, "profile");
    Release release;  // a file may be read
    load = verdict::loadProfile(nameOrFile);
  }
  // Both branches report failure through the same result, so a bad dict, an unknown name and a
  // broken file all reach Python as ValueError with the loader's own text.
  if (!load.ok) throw py::value_error(load.error);
  return load.profile;
}

// pybind11/stl.h copies the vector into a new Python list on each call, so a caller may change the
// list freely.
std::vector<std::string> profiles() { return verdict::builtinProfileNames(); }

// A dict is accepted too: it is parsed and written out again, which makes this a way to check a
// profile built in Python, with ValueError when it cannot be used.
py::object loadProfile(const py::object& nameOrPath) {
  return pythonFromJson(verdict::profileJson(profileFrom(nameOrPath)));
}

#ifdef PHOTOLINE_HAS_PhotoInspect
py::object evaluate(const py::object& line, const py::object& profile) {
  // This is a copy of the caller's line. addVerdict writes into the copy, so a dict passed in does
  // not gain a 'verdict' key.
  Json checkLine = jsonFromPython(line, "line");
  // A list or a number is valid JSON and gets past the parser, so it has to be stopped here,
  // before the verdict code looks for keys in it.
  if (!checkLine.is_object()) throw py::value_error("line must be one check line (a JSON object)");
  const verdict::Profile rules = profileFrom(profile);
  {
    // Line and profile are plain C++ values by now, so the work needs no Python object. The block
    // must close before pythonFromJson, which calls back into Python.
    Release release;
    inspect::addVerdict(checkLine, rules);  // the verdict `photoline check --profile` adds
  }
  return pythonFromJson(checkLine["verdict"]);
}
#endif
#endif

#ifdef PHOTOLINE_HAS_BatchReport
py::dict report(const py::iterable& lines, const py::object& folder, int thumbnailSide, int variantSide,
                const py::object& templateDir) {
  // The whole iterable is drained before any file is written. A generator such as check_many
  // therefore runs to its end here, and an exception from it, or one bad line, leaves the folder
  // untouched.
  std::vector<Json> checkLines;
  for (const py::handle line : lines) {
    // Each item may be a dict or a JSON text. A single str passed as lines is itself iterable and
    // is walked character by character, so '{"path": "a.jpg"}' fails at its first character, '{',
    // with ValueError.
    checkLines.push_back(jsonFromPython(line, "lines"));
    if (!checkLines.back().is_object()) throw py::value_error("lines must hold check lines (JSON objects)");
  }
  // Checked only after the lines are drained, so a bad size given with a slow generator is
  // reported once the generator has finished. A side of 1 is accepted, 0 is not.
  if (thumbnailSide < 1 || variantSide < 1) throw py::value_error("thumbnail sides must be 1 or more");
  report::ReportOptions options;
  options.thumbnailSide = thumbnailSide;
  options.variantSide = variantSide;
  // None leaves templateDir empty, which selects the built-in page. Both paths are converted here,
  // ahead of Release, since pathBytes reads Python objects.
  if (!templateDir.is_none()) options.templateDir = pathBytes(templateDir, "template_dir");
  const std::string out = pathBytes(folder, "folder");
  report::ReportResult result;
  {
    Release release;
    result = report::writeReport(checkLines, out, options);
  }
  if (!result.ok) {
    // error_already_set takes over the error pending in the interpreter, so the OSError must be
    // set before it is constructed. This also has to stay outside the Release block above.
    PyErr_SetObject(PyExc_OSError, py::str(result.error).ptr());
    throw py::error_already_set();
  }
  using namespace pybind11::literals;
  return py::dict("report"_a = pathObject(result.indexPath), "photos"_a = result.photos);
}
#endif

}  // namespace

// Each function is bound only when its library is built in, and evaluate needs both RuleBook and
// PhotoInspect; otherwise the module simply lacks the name. With none of them m goes unused, hence
// maybe_unused.
void bindRules([[maybe_unused]] py::module_& m) {
  using py::arg;
#ifdef PHOTOLINE_HAS_RuleBook
  m.def("profiles", &profiles, "The names of the built-in rule profiles (as `photoline profiles` lists them).");
  // The arg names are the keywords Python callers may use, so renaming one breaks calls such as
  // load_profile(name_or_path=...).
  m.def("load_profile", &loadProfile, arg("name_or_path"),
        "A built-in profile by name, or a profile file, as the dict the file holds: {'name',\n"
        "'description', 'options', 'rules': [{'rule', 'measure', 'compare', 'limit', 'reason', ...}]}.\n"
        "ValueError naming the file and the rule when it cannot be used.");
#ifdef PHOTOLINE_HAS_PhotoInspect
  m.def("evaluate", &evaluate, arg("line"), arg("profile"),
        "The verdict of a profile on one check line (a dict as check() gives, or its JSON text):\n"
        "exactly the 'verdict' that `photoline check --profile` adds. profile: a built-in profile's\n"
        "name, a profile file or a dict as load_profile gives.\n\n"
        "Returns {'profile': str, 'pass': bool, 'failed': [{'rule', 'value', 'limit', 'reason'}]}.");
#endif
#endif
#ifdef PHOTOLINE_HAS_BatchReport
  // Everything after kw_only must be given by keyword: report(lines, folder, 320) is a TypeError.
  // The defaults 320 and 160 repeat those of ReportOptions and always override them here, so a
  // change of default has to be made in both places.
  m.def("report", &report, arg("lines"), arg("folder"), py::kw_only(), arg("thumbnail_side") = 320,
        arg("variant_side") = 160, arg("template_dir") = py::none(),
        "Write the batch report of these check lines (dicts or JSON texts, as check_many yields)\n"
        "into folder (made when missing), as `photoline report` does: index.html, its script,\n"
        "style, data and thumbnails. template_dir: a studio's own page files.\n\n"
        "Returns the keys of `photoline report`: {'report': the page to open (folder/index.html),\n"
        "'photos': cards written}; OSError when it cannot be written.");
#endif
}

}  // namespace photoline::python
