"""prepare and the studio cut-out through the module: the command's files and lines, with its option rules."""
import json
import struct
import subprocess
import sys
import zlib

import numpy as np
import pytest

import photoline
from conftest import CLI, product_shot, run_cli, sample, write_png

SENTENCES = ("done", "unmet")  # the command's prose, not part of the module's result

# (photo, module keywords, the command's options, output extension)
CASES = [
    ("white", {}, [], ".jpg"),
    ("grey", {"engine": "studio", "keep_shadow": True}, ["--engine", "studio", "--keep-shadow"], ".png"),
    ("white", {"variant": 2, "size": 600, "fill": 0.8, "quality": 75}, ["--variant", "2", "--size", "600",
                                                                        "--fill", "0.8", "--quality", "75"], ".jpg"),
    ("white", {"variant": "none", "upscale": True, "size": 900}, ["--variant", "none", "--upscale", "--size", "900"],
     ".png"),
    ("white", {"profile": "marketplace-main"}, ["--profile", "marketplace-main"], ".jpg"),
    ("grey", {"mask": "MASK", "size": 500}, ["--mask", "MASK", "--size", "500"], ".png"),
]


def drawn(tmp_path, kind):
    """A product on white or on a grey studio backdrop, and its mask."""
    shot = product_shot(500, 400, background=(255, 255, 255) if kind == "white" else (190, 190, 190))
    mask = np.zeros((400, 500), np.uint8)
    mask[100:300, 125:375] = 255
    write_png(tmp_path / "mask.png", mask)
    return write_png(tmp_path / (kind + ".png"), shot)


def without_profile_date(data):
    """The file's bytes with the creation date of its embedded sRGB profile blanked (the colour
    library stamps the time the profile is made, so two runs differ there and nowhere else)."""
    def blank(icc):
        at = icc.find(b"acsp")  # the profile's signature, right after its 12-byte date
        return icc[:at - 12] + bytes(12) + icc[at:] if at >= 12 else icc
    if data.startswith(b"\x89PNG"):
        out, at = [data[:8]], 8
        while at < len(data):
            (length,) = struct.unpack(">I", data[at:at + 4])
            kind, body = data[at + 4:at + 8], data[at + 8:at + 8 + length]
            if kind == b"iCCP":
                name, rest = body.split(b"\0", 1)
                body = name + b"\0" + rest[:1] + blank(zlib.decompress(rest[1:]))
            out.append(kind + body)
            at += 12 + length
        return b"".join(out)
    return blank(data)

def in_own_process(*args):
    """The module's prepare in a fresh process, as the command has one (the classic cut-out
    draws from OpenCV's process-wide random generator)."""
    code = ("import json, sys, photoline; kw = json.loads(sys.argv[3]); "
            "print(json.dumps(photoline.prepare(sys.argv[1], sys.argv[2], **kw)))")
    import json
    done = subprocess.run([sys.executable, "-c", code, *map(str, args[:2]), json.dumps(args[2])],
                          stdout=subprocess.PIPE, check=True)
    return json.loads(done.stdout.decode().splitlines()[-1])


@pytest.mark.parametrize("photo, keywords, options, ext", CASES)
def test_prepare_writes_the_commands_bytes_and_line(tmp_path, photo, keywords, options, ext):
    path = drawn(tmp_path, photo)
    mask = str(tmp_path / "mask.png")
    keywords = {k: mask if v == "MASK" else v for k, v in keywords.items()}
    options = [mask if o == "MASK" else o for o in options]
    got = in_own_process(path, tmp_path / ("py" + ext), keywords)
    (expected,) = run_cli("prepare", *options, path, tmp_path / ("cli" + ext))
    assert "error" not in expected, expected
    written = (tmp_path / ("py" + ext)).read_bytes(), (tmp_path / ("cli" + ext)).read_bytes()
    assert without_profile_date(written[0]) == without_profile_date(written[1])
    expected = {k: v for k, v in expected.items() if k not in SENTENCES}
    expected["output"] = str(tmp_path / ("py" + ext))
    assert got == expected


def test_a_refused_and_an_unreadable_photo(tmp_path):
    blank = write_png(tmp_path / "blank.png", product_shot(200, 100, background=(255, 255, 255))[:, :20])
    refused = photoline.prepare(blank, tmp_path / "out.jpg")
    (expected,) = run_cli("prepare", blank, tmp_path / "cli.jpg")
    assert refused == {k: v for k, v in expected.items()} and refused["refused"] is True
    with pytest.raises(OSError) as raised:
        photoline.prepare(tmp_path / "missing.jpg", tmp_path / "out.jpg")
    assert raised.value.filename == str(tmp_path / "missing.jpg")


@pytest.mark.parametrize("keywords, error, words", [
    ({"size": 0}, ValueError, "size must be"),
    ({"fill": 1.5}, ValueError, "fill must be"),
    ({"quality": 101}, ValueError, "quality must be"),
    ({"variant": 5}, ValueError, "variant must be"),
    ({"variant": 2.0}, TypeError, "variant must be"),
    ({"engine": "magic"}, ValueError, "engine must be"),
    ({"variant": 1, "engine": "studio"}, ValueError, "classic"),
    ({"mask": "m.png", "engine": "studio"}, ValueError, "mask gives"),
    ({"profile": "no-such-profile"}, ValueError, "no-such-profile"),
])
def test_bad_options_are_python_errors(tmp_path, keywords, error, words):
    with pytest.raises(error, match=words):
        photoline.prepare(sample("plant.jpg"), tmp_path / "out.jpg", **keywords)
    assert not (tmp_path / "out.jpg").exists()


@pytest.mark.parametrize("keep_shadow", [False, True])
def test_the_studio_cutout_engine_writes_what_the_command_writes(tmp_path, keep_shadow):
    photo = drawn(tmp_path, "grey")
    got = photoline.cutout(photo, tmp_path / "py", engine="studio", keep_shadow=keep_shadow)
    (expected,) = run_cli("cutout", photo, tmp_path / "cli", "--engine", "studio",
                          *(["--keep-shadow"] if keep_shadow else []))
    assert got["found"] is True
    relocated = json.loads(json.dumps(expected).replace(str(tmp_path / "cli"), str(tmp_path / "py")))
    assert got == relocated
    for a, b in zip(got["results"] + [got["alpha"]], expected["results"] + [expected["alpha"]]):
        assert (photoline.read_image(a, "unchanged") == photoline.read_image(b, "unchanged")).all()
    nothing = photoline.cutout(sample("plant.jpg"), tmp_path / "none", engine="studio")  # no plain backdrop
    assert nothing["found"] is False and nothing == run_cli("cutout", sample("plant.jpg"), tmp_path / "cli2", "--engine", "studio")[0]
    with pytest.raises(OSError):
        photoline.cutout(tmp_path / "missing.png", tmp_path / "py", engine="studio")
    with pytest.raises(ValueError, match="keep_shadow is only for engine='studio'"):
        photoline.cutout(photo, tmp_path / "py", keep_shadow=True)
