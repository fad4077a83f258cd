"""photoline: product-photo checks for the production line.

Images are NumPy arrays in OpenCV's layout: H x W x C ``uint8`` in B, G, R
order (grey: H x W); ``order="rgb"`` on every function that takes an image
reads R, G, B arrays (and gives images back in that order), and PIL images are
read as R, G, B. A C-contiguous B, G, R array is used without a copy; any other
image (a strided view such as a crop, R, G, B channels, a PIL image) is copied
once per call. Paths may be
``str``, ``bytes`` or ``os.PathLike``. Every function returns a dict with the
keys of the matching ``photoline`` command; ``check`` returns exactly what one
``photoline check`` line holds.

The GIL is released while the libraries work, so Python threads run checks in
parallel; exports that keep module-wide state are entered one at a time.
"""
import json as _json

from ._photoline import *  # noqa: F401,F403
from ._photoline import __doc__ as _native_doc  # noqa: F401
from ._errors import ReadError  # noqa: F401
from ._photoline import check_line, check_lines
from . import _photoline as _native

# The batch helpers photoline.dask runs (the command's own rules for inputs and output files).
_Checker = _native._Checker
_gather_inputs = _native._gather_inputs
_prepare_outputs = getattr(_native, "_prepare_outputs", None)
_mask_for = getattr(_native, "_mask_for", None)

try:
    from ._photoline import __version__  # noqa: F401
except ImportError:  # pragma: no cover
    __version__ = "unknown"


def check(path, profile=None, mark=None, cutout_dir=None):
    """Every check of ``photoline check`` on one photo: exactly the dict its line holds.

    Keys: "path", then "complexity", "plainBackground", "grade", "backgroundRate",
    "bagMargins", "focus", "border", "exposure", "skin", "info" (each with the keys
    of its own function), "watermark" (with `mark`), "cutout" (with `cutout_dir`),
    "verdict" (with `profile`: {"profile", "pass", "failed": [{"rule", "value",
    "limit", "reason"}]}). An unreadable photo raises ReadError (an OSError) with the line's
    reason; check_many and check_line give its error line instead, as the command does.
    `profile` is a built-in profile's name or a profile file.
    """
    line = _json.loads(check_line(path, mark=mark, cutout_dir=cutout_dir, profile=profile))
    if "error" in line and len(line) == 2:
        raise ReadError(line["error"], line["path"])
    return line


def check_many(paths, jobs=None, *, profile=None, mark=None, cutout_dir=None):
    """The lines of ``photoline check`` for these photos, in order, as dicts (the C++ batch
    on `jobs` threads, default: the CPUs the process may use). Folders are not expanded: see
    expand_inputs."""
    stream = check_lines(list(paths), jobs=jobs, mark=mark, cutout_dir=cutout_dir, profile=profile)
    try:
        for line in stream:
            yield _json.loads(line)
    finally:
        stream.close()
