"""The learned cut-out from Python: a model loaded once, NumPy images in, and
the file cut-out with the command's keys and pixels."""
import os
import struct

import numpy as np
import pytest

import photoline
from conftest import product_shot, run_cli, write_png

pytestmark = pytest.mark.skipif(not hasattr(photoline, "LearnedModel"), reason="built without the learned cut-out")


def _varint(v):
    out = b""
    while v >= 0x80:
        out += bytes([(v & 0x7F) | 0x80])
        v >>= 7
    return out + bytes([v])


def _int(field, v):
    return _varint(field << 3) + _varint(v)


def _bytes(field, data):
    data = data.encode() if isinstance(data, str) else data
    return _varint(field << 3 | 2) + _varint(len(data)) + data


def _value_info(name, dims):
    shape = b"".join(_bytes(1, _int(1, d)) for d in dims)
    return _bytes(1, name) + _bytes(2, _bytes(1, _int(1, 1) + _bytes(2, shape)))


def dark_finder(path, size=320):
    """A network that sees dark things: a 1 x 1 convolution and a sigmoid, written as ONNX protobuf."""
    weights = _int(1, 1) + _int(1, 3) + _int(1, 1) + _int(1, 1) + _int(2, 1) + _bytes(8, "w") + \
        _bytes(9, struct.pack("<3f", -0.7, -0.7, -0.7))
    bias = _int(1, 1) + _int(2, 1) + _bytes(8, "b") + _bytes(9, struct.pack("<f", 0.4))
    conv = _bytes(1, "input") + _bytes(1, "w") + _bytes(1, "b") + _bytes(2, "t") + _bytes(3, "conv") + \
        _bytes(4, "Conv") + _bytes(5, _bytes(1, "kernel_shape") + _int(8, 1) + _int(8, 1) + _int(20, 7))
    sigmoid = _bytes(1, "t") + _bytes(2, "mask") + _bytes(3, "act") + _bytes(4, "Sigmoid")
    graph = _bytes(1, conv) + _bytes(1, sigmoid) + _bytes(2, "tiny") + _bytes(5, weights) + _bytes(5, bias) + \
        _bytes(11, _value_info("input", [1, 3, size, size])) + _bytes(12, _value_info("mask", [1, 1, size, size]))
    model = _int(1, 7) + _bytes(7, graph) + _bytes(8, _bytes(1, "") + _int(2, 11))
    with open(path, "wb") as f:
        f.write(model)
    return path


@pytest.fixture(autouse=True)
def empty_hub_cache(tmp_path, monkeypatch):
    monkeypatch.setenv("HF_HUB_CACHE", str(tmp_path / "hub"))


def test_model_cuts_a_numpy_image_out(tmp_path):
    model = photoline.LearnedModel(dark_finder(tmp_path / "u2netp.onnx"))
    assert model.name == "u2netp" and model.path == str(tmp_path / "u2netp.onnx")
    shot = product_shot()
    got = model.cut_out(shot)
    assert got["found"] and got["reason"] == ""
    assert got["alpha"].shape == shot.shape[:2] and got["alpha"].dtype == np.uint8
    assert got["mask"].shape == (320, 320)
    x, y, w, h = got["box"]
    assert abs(x - 100) <= 4 and abs(y - 75) <= 4 and abs(w - 200) <= 8 and abs(h - 150) <= 8
    assert (got["white"][got["alpha"] == 0] == 255).all()
    assert (got["white"][got["alpha"] == 255] == shot[got["alpha"] == 255]).all()
    grey = model.cut_out(np.full((50, 60), 250, np.uint8))
    assert not grey["found"] and grey["box"] is None and grey["reason"]
    assert (grey["white"] == 255).all()
    with pytest.raises(TypeError, match="image must have dtype uint8"):
        model.cut_out(np.zeros((10, 10, 3), np.float32))


def test_file_cutout_matches_the_command(tmp_path):
    models = tmp_path / "models"
    models.mkdir()
    dark_finder(models / "u2netp.onnx")
    photo = write_png(tmp_path / "shot.png", product_shot())
    out_py, out_cli = tmp_path / "py", tmp_path / "cli"
    out_py.mkdir()
    got = photoline.cutout(photo, out_py, engine="learned", model="u2netp", model_dir=models)
    (expected,) = run_cli("cutout", photo, out_cli, "--engine", "learned", "--model", "u2netp", "--model-dir", models)
    assert set(got) == set(expected)
    assert got["found"] is expected["found"] is True
    assert got["model"] == expected["model"] == "u2netp"
    assert got["product"] == expected["product"] and got["reason"] is expected["reason"] is None
    for a, b in [(got["results"][0], expected["results"][0]), (got["alpha"], expected["alpha"])]:
        assert os.path.basename(a) == os.path.basename(b)
        assert (photoline.read_image(a, "unchanged") == photoline.read_image(b, "unchanged")).all()
    blank = write_png(tmp_path / "blank.png", np.full((120, 160, 3), 250, np.uint8))
    none = photoline.cutout(blank, out_py, engine="learned", model="u2netp", model_dir=models)
    assert not none["found"] and none["results"] == [] and none["alpha"] is None and none["reason"]
    assert not (out_py / "learned_blank.png").exists()


def test_models_that_cannot_be_had_raise(tmp_path):
    broken = tmp_path / "u2net.onnx"
    broken.write_bytes(b"not a network")
    with pytest.raises(FileNotFoundError, match="fetch it with: hf download .* u2netp.onnx --local-dir"):
        photoline.LearnedModel("u2netp", model_dir=tmp_path / "none")
    with pytest.raises(FileNotFoundError, match="no model file"):
        photoline.LearnedModel(tmp_path / "absent.onnx")
    with pytest.raises(ValueError, match="not an ONNX network"):
        photoline.LearnedModel(broken)
    with pytest.raises(ValueError, match="recipe"):
        photoline.LearnedModel(dark_finder(tmp_path / "mine.onnx"))
    assert photoline.LearnedModel(tmp_path / "mine.onnx", recipe="u2netp").name == "u2netp"
    photo = write_png(tmp_path / "shot.png", product_shot())
    with pytest.raises(ValueError, match="engine must be 'classic' or 'learned'"):
        photoline.cutout(photo, tmp_path, engine="magic")
    with pytest.raises(FileNotFoundError, match="fetch it with"):
        photoline.cutout(photo, tmp_path, engine="learned", model="u2netp")
    assert photoline.LEARNED_MODELS[0] == "isnet-general-use"


def test_the_real_architecture_runs_through_opencv(tmp_path):
    """u2netp's own layers (dilated convolutions, ceil-mode pooling, bilinear resizing, seven outputs)
    with random weights: OpenCV loads it, and the command cuts a photo out with it."""
    import subprocess
    import sys
    script = os.path.join(os.path.dirname(__file__), "..", "..", "scripts", "learned-timing")
    photo = write_png(tmp_path / "shot.png", product_shot())
    cli = os.environ.get("PHOTOLINE_CLI", "photoline")
    done = subprocess.run([sys.executable, script, cli, str(photo), "1", "u2netp"], stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT)
    assert done.returncode == 0, done.stdout.decode(errors="replace")
    assert done.stdout.decode().startswith("u2netp")
