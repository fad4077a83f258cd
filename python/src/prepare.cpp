// prepare: the catalogue-ready file of a photo, written by the same function
// `photoline prepare` calls, with the options taken in the command's order (a
// profile's defaults first, then what the call gives).
#include <optional>

#include <pybind11/stl.h>

#include "python.h"

#if defined(PHOTOLINE_HAS_ReadyFrame) && defined(PHOTOLINE_HAS_PhotoInspect) && defined(PHOTOLINE_HAS_RuleBook)
#include "PhotoInspect/PhotoInspect.h"
#include "ReadyFrame/ReadyFrame.h"
#include "RuleBook/RuleBook.h"
#include "common/json.h"
// Preparing needs all three libraries, so this one macro guards the helpers and the bindings
// alike; lacking any of them, the module still builds, without these functions.
#define PHOTOLINE_PYTHON_PREPARE 1
#endif

namespace photoline::python {
namespace {

#ifdef PHOTOLINE_PYTHON_PREPARE
using namespace pybind11::literals;

// Goes through JSON text and Python's own json.loads, so the caller gets ordinary dicts, lists and
// numbers. It needs the GIL and is called only after the library work has ended.
py::object jsonObject(const Json& value) {
  return py::module_::import("json").attr("loads")(py::str(jsonText(value)));
}

// Later layers overwrite earlier ones: built-in defaults, then the profile, then the call. A
// profile size of 1600 with size=1000 ends as 1000. Bad values throw Python errors, so this runs
// with the GIL held.
prepare::PrepareOptions prepareOptions(const std::optional<verdict::Profile>& profile, const std::optional<int>& size,
                                       const std::optional<double>& fill, const std::optional<int>& quality,
                                       const py::object& variant, const std::optional<std::string>& engine,
                                       const std::optional<bool>& upscale, bool keepShadow, bool masked) {
  prepare::PrepareOptions options;
  if (profile) {
    const verdict::CheckOptions& o = profile->options;
    // Zero in a profile means "not given" and leaves the built-in default. Upscale has a separate
    // flag, because false is itself a value a profile can set.
    if (o.prepareSize != 0) options.size = o.prepareSize;
    if (o.prepareFill != 0) options.fill = o.prepareFill;
    if (o.prepareQuality != 0) options.quality = o.prepareQuality;
    if (o.prepareUpscaleSet) options.upscale = o.prepareUpscale;
  }
  if (size) {
    if (*size < 1 || *size > 30000) throw py::value_error("size must be 1..30000");
    options.size = *size;
  }
  if (fill) {
    // Written as a negated range so that NaN is refused too: every comparison with NaN is false,
    // whereas testing for "too low or too high" would let it through.
    if (!(*fill > 0.0 && *fill <= 1.0)) throw py::value_error("fill must be above 0 and at most 1");
    options.fill = *fill;
  }
  if (quality) {
    if (*quality < 1 || *quality > 100) throw py::value_error("quality must be 1..100");
    options.quality = *quality;
  }
  // Strings must match exactly, so "2" as text is a TypeError while the number 2 is accepted and 5
  // is a ValueError.
  if (!variant.is_none()) {
    if (py::isinstance<py::str>(variant) && variant.cast<std::string>() == "none") {
      options.variant = prepare::kVariantNone;
    } else if (py::isinstance<py::str>(variant) && variant.cast<std::string>() == "auto") {
      // bool is a subclass of int in Python; without the second test True would be taken as
      // variant 1.
      options.variant = prepare::kVariantAuto;
    } else if (py::isinstance<py::int_>(variant) && !py::isinstance<py::bool_>(variant)) {
      const long v = variant.cast<long>();
      if (v < 1 || v > 4) throw py::value_error("variant must be 1..4, 'auto' or 'none'");
      options.variant = static_cast<int>(v);
    } else {
      throw py::type_error("variant must be 1..4, 'auto' or 'none'");
    }
  }
  // An optional tells "not given" from False, so upscale=False can switch off what the profile
  // switched on.
  if (upscale) options.upscale = *upscale;
  if (engine && *engine != "auto" && *engine != "studio" && *engine != "classic")
    throw py::value_error("engine must be 'auto', 'studio' or 'classic', not '" + *engine + "'");
  // The string 'none' counts as a variant given; only Python's None does not. engine='auto' with
  // variant=2 is refused as well, since the variant belongs to the classic cut-out alone.
  if (!variant.is_none() && engine && *engine != "classic")
    throw py::value_error("variant chooses among the classic cut-out's variants: give it with engine='classic' or alone");
  if (masked && (!variant.is_none() || engine))
    throw py::value_error("mask gives the product's alpha: no engine or variant with it");
  // A variant alone implies the classic engine; with neither given it is "auto". A call with a
  // mask also arrives here with "auto", since the check above allows no engine beside it.
  options.engine = engine ? *engine : (variant.is_none() ? "auto" : "classic");
  options.keepShadow = keepShadow;
  return options;
}

// Works in three stages: Python arguments to C++ values, the library work with the GIL released,
// then the result as a dict. Errors are thrown only between the released blocks, never inside them
// by this function.
py::dict preparePy(const py::object& photo, const py::object& out, const py::object& profile,
                   const std::optional<int>& size, const std::optional<double>& fill,
                   const std::optional<int>& quality, const py::object& variant,
                   const std::optional<std::string>& engine, const std::optional<bool>& upscale, bool keepShadow,
                   const py::object& mask, const py::object& profileText, const py::object& profileOrigin) {
  const std::string photoPath = pathBytes(photo, "photo");
  const std::string outPath = pathBytes(out, "out");
  std::optional<verdict::Profile> rules;
  // When both are given, profile_text wins and profile is not looked at.
  if (!profile.is_none() || !profileText.is_none()) {
    verdict::ProfileLoad load;
    if (!profileText.is_none()) {
      // A profile's text, read where the batch started (a worker need not share the file).
      const std::string text = py::str(profileText).cast<std::string>();
      const std::string origin = profileOrigin.is_none() ? "profile" : py::str(profileOrigin).cast<std::string>();
      // Declared after the string conversions, which need the GIL; it ends with this branch, so
      // the load.ok test below can throw a Python error.
      Release release;
      load = verdict::parseProfile(text, origin);
    } else {
      const std::string nameOrFile = pathBytes(profile, "profile");
      Release release;
      load = verdict::loadProfile(nameOrFile);
    }
    if (!load.ok) throw py::value_error(load.error);
    rules = std::move(load.profile);
  }
  // prepareOptions learns only whether a mask was given, to refuse an engine or variant beside it;
  // the path itself is filled in next.
  prepare::PrepareOptions options =
      prepareOptions(rules, size, fill, quality, variant, engine, upscale, keepShadow, !mask.is_none());
  if (!mask.is_none()) options.maskPath = pathBytes(mask, "mask");
  prepare::PrepareResult r;
  Json checked;
  {
    // Writing and checking share one release, so the libraries' collected text goes to logging
    // once, after both.
    Release release;
    r = prepare::prepareListing(photoPath, outPath, options);
    // The check reads outPath, so it judges the file just written and not the source photo.
    // Without a profile checked stays unfilled, and it is not read later either.
    if (r.written && rules) {
      inspect::BatchOptions checkOptions;
      // Has to come before checkLine, which takes the options the profile sets here.
      inspect::applyProfileOptions(*rules, checkOptions);
      checked = inspect::checkLine(outPath, 0, checkOptions);
      inspect::addPreparedVerdict(checked, photoPath, checkOptions, *rules);  // the written file's verdict, as the command gives it
    }
  }
  if (!r.written) {
    // rfind from position 0 matches only at the start of the text. A message beginning "cannot
    // read image" raises ReadError; every other failure comes back as a dict with refused True, so
    // callers must look for that key.
    if (r.error.rfind("cannot read image", 0) == 0) raiseReadError(r.error, photoPath);
    return py::dict("path"_a = pathObject(photoPath), "error"_a = r.error, "refused"_a = true);
  }
  // The command's keys, in its order (without its sentences of what was done and what is unmet).
  py::list edges;
  for (const auto& e : r.edgesTouched) edges.append(e);
  // The studio and mask engines have no variant and give None; the classic cut-out gives its
  // number, or the string "none". The casts to py::object give the branches one common type.
  const py::object variantUsed = r.engine == "studio" || r.engine == "mask" ? py::object(py::none())
                                 : r.variant == prepare::kVariantNone       ? py::object(py::str("none"))
                                                                            : py::object(py::int_(r.variant));
  // A Python dict keeps insertion order, so the keys added one by one below must stay in this
  // sequence to match the command's line.
  py::dict line("path"_a = pathObject(photoPath), "output"_a = pathObject(outPath), "variant"_a = variantUsed,
                "product"_a = py::dict("x"_a = r.productX, "y"_a = r.productY, "width"_a = r.productWidth,
                                       "height"_a = r.productHeight),
                "edgesTouched"_a = edges, "side"_a = r.side, "productSide"_a = r.productSide,
                "sizeMet"_a = r.sizeMet, "engine"_a = r.engine);
  line["quality"] = r.qualityMeasure.empty()
                        ? py::object(py::none())
                        : py::object(jsonObject(Json{{"measure", r.qualityMeasure}, {"value", r.quality}}));
  // None says that no check was made, which zeros in both fields would not show.
  line["maskCheck"] = r.checked ? py::object(jsonObject(Json{{"productLost", r.productLost},
                                                             {"backdropLeft", r.backdropLeft}}))
                                : py::object(py::none());
  line["orientation"] = r.orientation;
  line["colour"] = py::dict("profile"_a = r.sourceProfile.empty() ? py::object(py::none()) : py::str(r.sourceProfile),
                            "converted"_a = r.colourConverted,
                            "intent"_a = r.colourIntent.empty() ? py::object(py::none()) : py::str(r.colourIntent));
  // Without a profile the key is absent, not None as with quality and maskCheck.
  if (rules) line["verdict"] = jsonObject(checked["verdict"]);
  return line;
}
#endif

}  // namespace

// m goes unused when the macro is undefined, hence the attribute; the module's init calls this in
// either build.
void bindPrepare([[maybe_unused]] py::module_& m) {
#ifdef PHOTOLINE_PYTHON_PREPARE
  using py::arg;
  // Everything after out is keyword-only. The None defaults arrive as empty optionals through
  // pybind11/stl.h, which is how prepareOptions knows what the call left out.
  m.def("prepare", &preparePy, arg("photo"), arg("out"), py::kw_only(), arg("profile") = py::none(),
        arg("size") = py::none(), arg("fill") = py::none(), arg("quality") = py::none(), arg("variant") = py::none(),
        arg("engine") = py::none(), arg("upscale") = py::none(), arg("keep_shadow") = false, arg("mask") = py::none(),
        arg("profile_text") = py::none(), arg("profile_origin") = py::none(),
        "Write the catalogue-ready file of the photo file `photo` to `out` (.jpg/.jpeg: JPEG, .png: PNG):\n"
        "the same bytes as `photoline prepare photo -o out` with the same options. A profile's defaults\n"
        "(size, fill, quality, upscale) come first, then the arguments given. engine: 'auto' (default),\n"
        "'studio' or 'classic'; variant: 1..4, 'auto' or 'none' (classic); mask: the product's alpha.\n\n"
        "Returns the command's line without its 'done' and 'unmet' sentences: {'path', 'output', 'variant',\n"
        "'product', 'edgesTouched', 'side', 'productSide', 'sizeMet', 'engine', 'quality', 'maskCheck',\n"
        "'orientation', 'colour', 'verdict' (with a profile: of the written file)}; a photo refused\n"
        "(no product found) gives {'path', 'error', 'refused': True}; OSError when it cannot be read.\n"
        "profile_text: a profile's JSON itself instead of `profile` (profile_origin names it in errors).");
  m.def(
      "_prepare_outputs",
      [](const std::vector<py::object>& photos, const py::object& outDir, const std::string& format, bool mirror) {
        // The format is a name and not an extension: 'jpeg' gives files ending in .jpg, while
        // 'jpg' is refused.
        if (format != "jpeg" && format != "png") throw py::value_error("format must be 'jpeg' or 'png', not '" + format + "'");
        std::vector<std::string> bytes;
        for (const auto& p : photos) bytes.push_back(pathBytes(p, "photos"));
        // The whole list goes in one call because mirrored folders depend on the root common to
        // all the photos; asking photo by photo could give other paths.
        const std::vector<std::string> outputs =
            prepare::batchOutputPaths(bytes, pathBytes(outDir, "out_dir"), format == "png" ? ".png" : ".jpg", mirror);
        py::list out;
        for (const auto& o : outputs) out.append(pathObject(o));
        return out;
      },
      arg("photos"), arg("out_dir"), arg("format") = "jpeg", arg("recursive") = false,
      "The file each photo of `photoline prepare -o OUT_DIR` writes, in input order (recursive: -r,\n"
      "the photos' folders mirrored below their common root).");
  // The answer is a str in either case, so a caller tests for '' and not for None when a folder
  // holds no mask for the photo.
  m.def(
      "_mask_for",
      [](const py::object& photo, const py::object& mask) {
        return pathObject(prepare::maskForPhoto(pathBytes(photo, "photo"), pathBytes(mask, "mask")));
      },
      arg("photo"), arg("mask"),
      "The photo's mask when `mask` is a folder (by the photo's name, then its stem with an image\n"
      "extension; '' when there is none); any other `mask` itself.");
#endif
}

}  // namespace photoline::python
