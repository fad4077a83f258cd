"""photoline: product-photo checks for the production line.

Images are NumPy arrays in OpenCV's layout: H x W x C ``uint8`` in B, G, R
order (grey: H x W), C-contiguous; they are used without a copy. Paths may be
``str``, ``bytes`` or ``os.PathLike``. Every function returns a dict with the
keys of the matching ``photoline`` command; ``check`` returns exactly what one
``photoline check`` line holds.

The GIL is released while the libraries work, so Python threads run checks in
parallel; exports that keep module-wide state are entered one at a time.
"""
from ._photoline import *  # noqa: F401,F403
from ._photoline import __doc__ as _native_doc  # noqa: F401

try:
    from ._photoline import __version__  # noqa: F401
except ImportError:  # pragma: no cover
    __version__ = "unknown"
