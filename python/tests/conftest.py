import json
import os
import subprocess

import numpy as np
import pytest

SAMPLES = os.environ.get("PHOTOLINE_SAMPLES", os.path.join(os.path.dirname(__file__), "..", "..", "samples"))
CLI = os.environ.get("PHOTOLINE_CLI", "photoline")
PHOTOS = sorted(f for f in os.listdir(SAMPLES) if f.lower().endswith((".jpg", ".jpeg", ".png", ".tif", ".tiff")))


def sample(name):
    return os.path.join(SAMPLES, name)


def run_cli(*args, check=True):
    """The photoline command's JSON lines (stderr, the libraries' text, is dropped)."""
    done = subprocess.run([CLI, *map(os.fsdecode, args)], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    if check and done.returncode not in (0, 1, 3):
        raise AssertionError(f"photoline {args} exited {done.returncode}")
    return [json.loads(line) for line in done.stdout.decode().splitlines() if line.strip()]


def as_float32(value):
    """Floats compared as the single-precision values the libraries compute."""
    if isinstance(value, float):
        return np.float32(value)
    if isinstance(value, dict):
        return {k: as_float32(v) for k, v in value.items()}
    if isinstance(value, list):
        return [as_float32(v) for v in value]
    return value


def write_png(path, image):
    """A drawn picture as an 8-bit PNG file (B, G, R arrays in; grey too)."""
    import struct
    import zlib
    image = np.asarray(image, np.uint8)
    if image.ndim == 3:
        image = image[:, :, ::-1]  # the file holds R, G, B
    height, width = image.shape[:2]
    colour = 2 if image.ndim == 3 else 0
    raw = b"".join(b"\0" + image[y].tobytes() for y in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, colour, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))
    return path


def product_shot(width=400, height=300, background=(255, 255, 255)):
    """A red box on a plain background, in B, G, R order."""
    image = np.empty((height, width, 3), np.uint8)
    image[:] = background
    image[height // 4: 3 * height // 4, width // 4: 3 * width // 4] = (30, 30, 200)
    return image


@pytest.fixture
def shot():
    return product_shot()
