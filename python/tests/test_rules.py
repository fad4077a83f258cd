"""Profiles, verdicts and the batch report through the module: the command's results."""
import json
import os

import pytest

import photoline
from conftest import CLI, PHOTOS, product_shot, run_cli, sample, write_png

BUILTIN = [line["name"] for line in run_cli("profiles")]


@pytest.fixture(scope="module")
def lines():
    """Check lines of every sample and of a drawn shot, as `photoline check` prints them."""
    return run_cli("check", *[sample(p) for p in PHOTOS])


def test_profiles_are_the_commands_built_in_profiles():
    assert photoline.profiles() == BUILTIN and BUILTIN


@pytest.mark.parametrize("name", BUILTIN)
def test_evaluate_gives_the_verdict_check_adds(name):
    # The profile sets options of the checks (the background colour): its lines, without their verdict.
    judged = [l for l in run_cli("check", "--profile", name, *[sample(p) for p in PHOTOS]) if "error" not in l]
    as_dict = photoline.load_profile(name)
    assert as_dict["name"] == name and as_dict["rules"]
    assert any(l["verdict"]["pass"] for l in judged) or any(l["verdict"]["failed"] for l in judged)
    for line in judged:
        measured = {k: v for k, v in line.items() if k != "verdict"}
        assert photoline.evaluate(measured, name) == line["verdict"], line["path"]
        assert photoline.evaluate(json.dumps(measured), as_dict) == line["verdict"], line["path"]


def test_a_profile_file_and_its_errors(lines, tmp_path):
    rules = {"name": "tiny", "rules": [{"rule": "sharp", "measure": "focus.grade", "compare": ">=", "limit": 2,
                                        "reason": "blurred photos are returned"}]}
    path = tmp_path / "tiny.json"
    path.write_text(json.dumps(rules))
    loaded = photoline.load_profile(path)
    assert loaded["name"] == "tiny" and loaded["rules"][0]["measure"] == "focus.grade"
    line = next(l for l in lines if "error" not in l)
    assert photoline.evaluate(line, str(path)) == run_cli("check", "--profile", path, line["path"])[0]["verdict"]
    assert photoline.evaluate(line, loaded) == photoline.evaluate(line, path)
    bad = dict(rules, rules=[dict(rules["rules"][0], measure="no.such.measure")])
    (tmp_path / "bad.json").write_text(json.dumps(bad))
    with pytest.raises(ValueError, match="sharp"):
        photoline.load_profile(tmp_path / "bad.json")
    with pytest.raises(ValueError):
        photoline.load_profile("no-such-profile")
    with pytest.raises(ValueError, match="line must be one check line"):
        photoline.evaluate([1, 2], "marketplace-main")
    with pytest.raises(ValueError, match="line is not JSON"):
        photoline.evaluate("{not json", "marketplace-main")
    with pytest.raises(TypeError, match="line must be a dict or a JSON text"):
        photoline.evaluate({"path": object()}, "marketplace-main")


def test_report_writes_what_the_command_writes(tmp_path):
    photo = write_png(tmp_path / "shot.png", product_shot())
    paths = [str(photo), sample("plant.jpg"), str(tmp_path / "missing.png")]
    checked = run_cli("check", *paths)
    jsonl = tmp_path / "check.jsonl"
    jsonl.write_text("".join(json.dumps(l) + "\n" for l in checked))
    got = photoline.report(list(photoline.check_many(paths)), tmp_path / "py")
    (expected,) = run_cli("report", jsonl, "-o", tmp_path / "cli")
    assert got == {"report": str(tmp_path / "py" / "index.html"), "photos": expected["photos"]}
    py_files = sorted(os.path.relpath(os.path.join(d, f), tmp_path / "py")
                      for d, _, fs in os.walk(tmp_path / "py") for f in fs)
    cli_files = sorted(os.path.relpath(os.path.join(d, f), tmp_path / "cli")
                       for d, _, fs in os.walk(tmp_path / "cli") for f in fs)
    assert py_files == cli_files
    for name in py_files:
        assert (tmp_path / "py" / name).read_bytes() == (tmp_path / "cli" / name).read_bytes(), name
    (tmp_path / "file").write_text("")
    with pytest.raises(OSError):
        photoline.report(checked, tmp_path / "file")
