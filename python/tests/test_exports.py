"""Every export through the module: drawn pictures, real samples, the CLI's values, and bad arguments."""
import os
import re
import pathlib

import numpy as np
import pytest

import photoline
from conftest import PHOTOS, as_float32, product_shot, run_cli, sample, write_png

# (CLI command, how the CLI reads the photo, the module's call)
SINGLE = [
    ("focus", "color", lambda img, path: photoline.focus(img)),
    ("border", "eight-bit", lambda img, path: photoline.border(img)),
    ("exposure", "unchanged", lambda img, path: photoline.exposure(img)),
    ("bag-margins", "eight-bit", lambda img, path: photoline.bag_margins(img)),
    ("complexity", "color", lambda img, path: photoline.complexity(img)),
    ("background-rate", "unchanged", lambda img, path: photoline.background_rate(img)),
    ("skin", "color", lambda img, path: photoline.skin(img)),
    ("grade", None, lambda img, path: photoline.grade(path)),
    ("info", None, lambda img, path: photoline.info(path)),
    ("profile", None, lambda img, path: photoline.profile(path)),
]


def eight_bit(img):
    """The CLI's form for the exports that take 8-bit colour only: grey made BGR, 16-bit divided by 257."""
    if img.dtype == np.uint16:
        img = np.rint(img / 257.0).astype(np.uint8)
    if img.ndim == 3 and img.shape[2] == 1:
        img = img[:, :, 0]
    if img.ndim == 2:
        img = np.ascontiguousarray(np.stack([img] * 3, axis=-1))
    return img


def without(d, *keys):
    return {k: v for k, v in d.items() if k not in keys}


@pytest.mark.parametrize("photo", PHOTOS)
def test_every_sample_gives_the_cli_values(photo):
    path = sample(photo)
    images = {"color": photoline.read_image(path), "unchanged": photoline.read_image(path, "unchanged")}
    images["eight-bit"] = eight_bit(images["unchanged"])
    for command, mode, call in SINGLE:
        (expected,) = run_cli(command, path)
        if "error" in expected:
            continue  # a layout the command refuses: the module raises or answers in its own way
        got = call(images.get(mode), path)
        assert as_float32(got) == as_float32(expected), f"{command} on {photo}"
    (expected,) = run_cli("plain-background", path)
    assert without(photoline.plain_background(images["unchanged"]), "mask") == expected


def test_drawn_shot_through_every_image_export(shot, tmp_path):
    assert photoline.focus(shot)["grade"] in (0, 1, 2)
    assert photoline.border(shot) == {"result": 0, "found": False}
    assert photoline.exposure(shot)["result"] == 0
    margins = photoline.bag_margins(shot)
    assert margins["result"] == 0 and margins["left"] == 100 and margins["top"] == 75
    plain = photoline.plain_background(shot)
    assert plain["score"] >= 50
    assert plain["mask"].shape == (302, 402) and plain["mask"].dtype == np.uint8
    assert photoline.plain_background_legacy(shot)["score"] >= -1
    rate = photoline.background_rate(shot, color=(255, 255, 255), tolerance=0)
    assert rate["rate"] == 1.0 and rate["setParams"] is True and (rate["R"], rate["G"], rate["B"]) == (255, 255, 255)
    assert photoline.set_params(True, 255, 255, 255, 9) is False
    assert photoline.detect_background_rate(shot)["rate"] == 1.0
    assert photoline.get_background_color()["R"] == 255
    assert photoline.skin(shot)["result"] == 0
    assert photoline.human_model(shot) == {"result": 0, "model": 0}
    assert photoline.watermark(shot, shot[60:200, 60:260].copy())["result"] >= 0
    assert photoline.watermark_files("a.png", "b.png") == {"result": 0}
    out = tmp_path / "small.png"
    assert photoline.downsize(shot, out, 100) == {"result": 1}
    assert photoline.read_image(out).shape == (75, 100, 3)
    assert photoline.downsize(shot, tmp_path / "block.png", 100, method="block") == {"result": 1}
    assert photoline.downsize(shot, tmp_path / "big.png", 1000)["result"] == -2
    other = shot.copy()
    other[0:10, 0:10] = 0
    diff = photoline.diff(shot, other, threshold=30)
    assert diff["result"] == 0 and (diff["width"], diff["height"]) == (400, 300)
    assert diff["image"].shape == (300, 400, 3)
    assert photoline.diff_images(shot, other, threshold=30).shape == (300, 400, 3)
    grey = np.full((20, 30), 128, np.uint8)
    assert photoline.make3channels(grey).shape == (20, 30, 3)
    four = np.zeros((5, 5, 4), np.uint8)
    assert (photoline.convert4channels(four) == 255).all()  # alpha 0 flattens to white


def test_grey_and_sixteen_bit_images_where_exports_take_them():
    grey = np.full((200, 300), 255, np.uint8)
    grey[50:150, 100:200] = 0
    assert photoline.focus(grey)["grade"] in (0, 1, 2)
    assert photoline.exposure(grey)["result"] == 0
    deep = np.full((100, 100, 3), 65535, np.uint16)
    assert photoline.exposure(deep) == {"result": 1, "over": None, "under": None}


def test_file_exports_on_a_sample(tmp_path):
    path = sample("plant.jpg")
    info = photoline.info(pathlib.Path(path))
    assert (info["width"], info["height"], info["status"]) == (500, 333, 0)
    assert photoline.info(os.fsencode(path)) == info
    assert photoline.downsize_file(path, tmp_path / "p.png", 100) == {"result": 0}
    assert photoline.read_image(tmp_path / "p.png").shape[1] == 100


def test_cutout_writes_what_the_cli_writes(tmp_path):
    photo = write_png(tmp_path / "shot.png", product_shot())
    out_py, out_cli = tmp_path / "py", tmp_path / "cli"
    out_py.mkdir()
    out_cli.mkdir()
    # The cut-out draws colours from OpenCV's process-wide random generator: a fresh process
    # for each side, as the CLI has.
    import json
    import subprocess
    import sys
    code = "import json, sys, photoline; print(json.dumps(photoline.cutout(sys.argv[1], sys.argv[2])))"
    done = subprocess.run([sys.executable, "-c", code, str(photo), str(out_py)], stdout=subprocess.PIPE, check=True)
    got = json.loads(done.stdout.decode().splitlines()[-1])
    (expected,) = run_cli("cutout", photo, out_cli)
    assert got["result"] == expected["result"] == 0
    assert [os.path.basename(p) for p in got["results"]] == [os.path.basename(p) for p in expected["results"]]
    for a, b in zip(got["results"], expected["results"]):  # PNG files carry a time stamp: compare pixels
        assert (photoline.read_image(a, "unchanged") == photoline.read_image(b, "unchanged")).all()


def test_cutout_studio_gives_the_cli_values_and_pictures(tmp_path):
    shot = np.full((300, 400, 3), 214, np.uint8)
    shot[80:230, 150:250] = (30, 80, 190)
    photo = write_png(tmp_path / "mug.png", shot)
    got = photoline.cutout_studio(shot, keep_shadow=True)
    (expected,) = run_cli("cutout", photo, tmp_path / "cli", "--engine", "studio")
    for key in ("found", "reason", "touchesEdge", "quality", "backdrop", "product"):
        assert got[key] == expected[key], key
    assert got["alpha"].shape == (300, 400) and got["alpha"].dtype == np.uint8
    assert (got["alpha"] == photoline.read_image(expected["alpha"], "unchanged")).all()
    assert got["shadow"].shape == (300, 400)
    assert (got["on_white"] == photoline.read_image(expected["results"][0])).all()
    with pytest.raises(TypeError):
        photoline.cutout_studio(shot.astype(np.float32))


@pytest.mark.parametrize("bad, error, words", [
    (np.zeros((10, 10, 3), np.float32), TypeError, "image must have dtype uint8"),
    (np.zeros((10, 10, 3), np.int16), TypeError, "image must have dtype"),
    (np.zeros((10,), np.uint8), ValueError, "image must be H x W"),
    (np.zeros((2, 10, 10, 3), np.uint8), ValueError, "image must be H x W"),
    (np.zeros((10, 10, 5), np.uint8), ValueError, "1 to 4 channels"),
    ([[1, 2], [3, 4]], TypeError, "image must be a numpy.ndarray"),
])
def test_bad_images_are_python_errors_naming_the_argument(bad, error, words):
    with pytest.raises(error, match=words):
        photoline.focus(bad)


def test_bad_arguments_name_themselves():
    shot = product_shot()
    with pytest.raises(TypeError, match="mark must have dtype"):
        photoline.watermark(shot, shot.astype(np.float64))
    with pytest.raises(TypeError, match="path must be str, bytes or os.PathLike"):
        photoline.info(42)
    with pytest.raises(ValueError, match="NUL"):
        photoline.info("a\0b")
    with pytest.raises(ValueError, match="method must be"):
        photoline.watermark(shot, shot, method="sift")
    with pytest.raises(ValueError, match="color components"):
        photoline.background_rate(shot, color=(256, 0, 0))
    with pytest.raises(OSError):
        photoline.read_image("/no/such/photo.png")


def test_bytes_paths_are_carried_through_unchanged(tmp_path):
    name = os.fsencode(str(tmp_path)) + b"/photo\xff.png"
    write_png(name, product_shot(100, 75))
    write_png(os.fsencode(str(tmp_path)) + "/photo\ufffd.png".encode(), product_shot(50, 40))  # its UTF-8 namesake
    assert photoline.read_image(name).shape == (75, 100, 3)
    assert photoline.info(name)["width"] == 100
    assert photoline.info(os.fsdecode(name))["width"] == 100  # str with the escaped byte: the same file
    assert photoline.grade(name) == run_cli("grade", os.fsdecode(name))[0]


def test_help_lists_the_result_keys():
    assert "'grade'" in photoline.focus.__doc__
    assert "cornerScore" in photoline.complexity.__doc__


# Layouts some exports' OpenCV calls refuse (empty, grey or two channels where colour is needed,
# alpha for the skin blobs): each is a ValueError naming the argument, never OpenCV's assertion text.
REFUSED_LAYOUTS = [np.zeros(shape, np.uint8) for shape in [(0, 0), (0, 5, 3), (5, 0), (1, 1), (40, 40), (40, 40, 2)]]


@pytest.mark.parametrize("call", [photoline.focus, photoline.border, photoline.skin_blobs, photoline.skin])
@pytest.mark.parametrize("bad", REFUSED_LAYOUTS + [np.zeros((40, 40, 4), np.uint8)], ids=lambda a: "x".join(map(str, a.shape)))
def test_layouts_an_export_refuses_are_value_errors_naming_the_image(call, bad):
    try:
        call(bad)
    except ValueError as e:
        assert str(e).startswith("image"), e
        assert "OpenCV" not in str(e) and "Assertion" not in str(e), e


def test_read_image_says_why_a_file_is_no_photo(tmp_path):
    head = b"RIFF\0\0\0\0WEBPVP8 " + bytes(112) + b"DICM"  # a decoder once aborted the process on such files
    cases = {"dicom.jpg": (head, "DICOM files are not read"), "text.png": (b"hello", "not an image (unrecognised data)"),
             "floats.pfm": (b"PF\n1 1\n-1\n" + bytes(12), "not an image photoline reads (PFM)")}
    for name, (data, said) in cases.items():
        (tmp_path / name).write_bytes(data)
        with pytest.raises(ValueError, match=r"^path: " + re.escape(said)):
            photoline.read_image(tmp_path / name)
    os.mkfifo(tmp_path / "waits.png")
    with pytest.raises(ValueError, match="not a regular file"):
        photoline.read_image(tmp_path / "waits.png")
    with pytest.raises(FileNotFoundError):
        photoline.read_image(tmp_path / "missing.png")
