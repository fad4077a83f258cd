"""The stubs describe the module: every public name has one, each function takes the module's
parameters, and the results' TypedDicts hold the keys the functions give and the command's JSON Schema names."""
import inspect
import json
import os
import typing

import numpy as np
import pytest

import photoline
from conftest import CLI, product_shot, write_png

STUBS = os.path.join(os.path.dirname(photoline.__file__), "__init__.pyi")
SCHEMAS = os.path.join(os.path.dirname(os.path.abspath(CLI)), "share", "photoline", "schema")


@pytest.fixture(scope="module")
def stubs():
    """The stub file run as Python: its TypedDicts and functions, with their annotations."""
    namespace = {}
    with open(STUBS) as f:
        exec(compile(f.read(), STUBS, "exec"), namespace)
    return namespace


def split_top_level(text):
    parts, depth, current = [], 0, ""
    for c in text:
        depth += c in "([{"
        depth -= c in ")]}"
        if c == "," and depth == 0:
            parts.append(current.strip())
            current = ""
        else:
            current += c
    return parts + [current.strip()] if current.strip() else parts


def native_parameters(function):
    """The parameter names of a module function (pybind11 states them in its docstring's first line)."""
    try:
        return stub_parameters(function)
    except (ValueError, TypeError):
        pass
    first = function.__doc__.splitlines()[0]
    inside = first[first.index("(") + 1:first.rindex(")")]
    return [p.split(":")[0].split("=")[0].strip() for p in split_top_level(inside)]


def stub_parameters(function):
    names = []
    for p in inspect.signature(function).parameters.values():
        if p.kind == p.KEYWORD_ONLY and "*" not in names:
            names.append("*")
        names.append(p.name)
    return names


def public_names():
    return sorted(n for n in dir(photoline) if not n.startswith("_") and not inspect.ismodule(getattr(photoline, n)))


def test_every_public_name_has_a_stub_with_the_modules_parameters(stubs):
    missing = [n for n in public_names() if n not in stubs and n not in stubs["__annotations__"]]
    assert not missing, f"no stub for {missing}"
    # What the stub file itself defines (not what it imports): functions and classes other than TypedDicts.
    stubbed = [n for n, v in stubs.items() if (inspect.isfunction(v) or inspect.isclass(v))
               and getattr(v, "__module__", None) == "builtins" and not typing.is_typeddict(v)]
    assert [n for n in stubbed if not n.startswith("_") and not hasattr(photoline, n)] == []
    for name in public_names():
        native, stub = getattr(photoline, name), stubs.get(name)
        if inspect.isroutine(native):
            assert native_parameters(native) == stub_parameters(stub), name
        elif inspect.isclass(native) and not issubclass(native, BaseException):
            for member, value in vars(stub).items():
                if inspect.isfunction(value):
                    assert native_parameters(getattr(native, member))[1:] == stub_parameters(value)[1:], (name, member)


def conforms(value, annotation, where="result"):
    """value has the keys and kinds the annotation says (TypedDicts checked key by key, recursively)."""
    if annotation is typing.Any:
        return
    origin, args = typing.get_origin(annotation), typing.get_args(annotation)
    if typing.is_typeddict(annotation):
        assert isinstance(value, dict), (where, value)
        hints = typing.get_type_hints(annotation)
        assert set(value) <= set(hints), f"{where}: keys {set(value) - set(hints)} not in {annotation.__name__}"
        assert annotation.__required_keys__ <= set(value), f"{where}: {annotation.__name__} needs {annotation.__required_keys__ - set(value)}"
        for key, item in value.items():
            conforms(item, hints[key], f"{where}.{key}")
    elif origin is typing.Union:
        failures = []
        for member in args:
            try:
                return conforms(value, member, where)
            except AssertionError as e:
                failures.append(str(e))
        raise AssertionError(f"{where}: {value!r} is none of {args}: {failures}")
    elif origin is list:
        assert isinstance(value, list), (where, value)
        for i, item in enumerate(value):
            conforms(item, args[0], f"{where}[{i}]")
    elif origin in (dict, tuple):
        assert isinstance(value, (dict if origin is dict else (tuple, list))), (where, value)
    elif origin is typing.Literal:
        assert value in args, (where, value)
    elif origin is np.ndarray:
        assert isinstance(value, np.ndarray), (where, type(value))
    elif annotation is float:
        assert isinstance(value, (int, float)) and not isinstance(value, bool), (where, value)
    elif annotation is type(None):
        assert value is None, (where, value)
    elif annotation in (int, str, bool):
        assert isinstance(value, annotation), (where, value, annotation)


@pytest.fixture(scope="module")
def photo(tmp_path_factory):
    folder = tmp_path_factory.mktemp("stubs")
    return str(write_png(folder / "shot.png", product_shot(400, 300, background=(190, 190, 190)))), folder


# Each function on a drawn product shot; its result must fit the stub's return annotation.
CALLS = [
    ("complexity", lambda im, p, d: photoline.complexity(im)),
    ("plain_background", lambda im, p, d: photoline.plain_background(im)),
    ("plain_background_legacy", lambda im, p, d: photoline.plain_background_legacy(im)),
    ("grade", lambda im, p, d: photoline.grade(p)),
    ("background_rate", lambda im, p, d: photoline.background_rate(im)),
    ("get_background_color", lambda im, p, d: photoline.get_background_color()),
    ("detect_background_rate", lambda im, p, d: photoline.detect_background_rate(im)),
    ("bag_margins", lambda im, p, d: photoline.bag_margins(im)),
    ("focus", lambda im, p, d: photoline.focus(im)),
    ("watermark", lambda im, p, d: photoline.watermark(im, np.ascontiguousarray(im[100:200, 100:200]))),
    ("watermark_files", lambda im, p, d: photoline.watermark_files(p, p)),
    ("border", lambda im, p, d: photoline.border(im)),
    ("exposure", lambda im, p, d: photoline.exposure(im)),
    ("skin", lambda im, p, d: photoline.skin(im)),
    ("skin_blobs", lambda im, p, d: photoline.skin_blobs(im)),
    ("human_model", lambda im, p, d: photoline.human_model(im)),
    ("info", lambda im, p, d: photoline.info(p)),
    ("info", lambda im, p, d: photoline.info(str(d / "missing.png"))),
    ("profile", lambda im, p, d: photoline.profile(p)),
    ("downsize", lambda im, p, d: photoline.downsize(im, str(d / "small.jpg"), 100)),
    ("downsize_file", lambda im, p, d: photoline.downsize_file(p, str(d / "small2.jpg"), 100)),
    ("diff", lambda im, p, d: photoline.diff(im, im, threshold=3)),
    ("cutout", lambda im, p, d: photoline.cutout(p, str(d / "classic"))),
    ("cutout", lambda im, p, d: photoline.cutout(p, str(d / "studio"), engine="studio")),
    ("cutout_studio", lambda im, p, d: photoline.cutout_studio(im)),
    ("load_profile", lambda im, p, d: photoline.load_profile("marketplace-main")),
    ("evaluate", lambda im, p, d: photoline.evaluate(photoline.check(p), "marketplace-main")),
    ("check", lambda im, p, d: photoline.check(p, profile="marketplace-main", mark=p, cutout_dir=str(d / "cut"))),
    ("prepare", lambda im, p, d: photoline.prepare(p, str(d / "listing.jpg"), profile="marketplace-main")),
    ("prepare", lambda im, p, d: photoline.prepare(p, str(d / "edge.jpg"), variant="none", size=0 + 50)),
]


@pytest.mark.parametrize("name, call", CALLS, ids=[f"{n}-{i}" for i, (n, _) in enumerate(CALLS)])
def test_results_fit_the_stubs_typed_dicts(stubs, photo, name, call):
    path, folder = photo
    image = photoline.read_image(path)
    conforms(call(image, path, folder), typing.get_type_hints(stubs[name])["return"], name)


def test_check_lines_fit_check_line_and_report_fits_its_dict(stubs, photo, tmp_path):
    path, _ = photo
    lines = list(photoline.check_many([path, str(tmp_path / "missing.png")], jobs=2))
    for line in lines:
        conforms(line, stubs["CheckLine"], "check_many")
    conforms(photoline.report(lines, tmp_path / "site"), typing.get_type_hints(stubs["report"])["return"], "report")


def schema_keys(name):
    with open(os.path.join(SCHEMAS, name + ".schema.json")) as f:
        schema = json.load(f)
    return schema["properties"] if "properties" in schema else schema["oneOf"][0]["properties"]


@pytest.mark.skipif(not os.path.isdir(SCHEMAS), reason="the command's JSON Schemas are not beside it")
def test_typed_dicts_name_the_keys_of_the_commands_schemas(stubs):
    line = stubs["CheckLine"]
    assert list(typing.get_type_hints(line)) == list(schema_keys("check"))
    for key, annotation in typing.get_type_hints(line).items():
        if key in ("path", "error", "verdict"):
            continue
        (result,) = [a for a in typing.get_args(annotation) if a is not stubs["CheckError"]]
        command = "".join("-" + c.lower() if c.isupper() else c for c in key)
        assert set(typing.get_type_hints(result)) == set(schema_keys(command)), key
    assert list(typing.get_type_hints(stubs["Verdict"])) == list(schema_keys("check")["verdict"]["properties"])
    prepared = [k for k in schema_keys("prepare") if k not in ("done", "unmet")]
    assert set(typing.get_type_hints(stubs["PrepareLine"])) == set(prepared)
