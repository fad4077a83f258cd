"""Type stubs of the photoline module. Result dicts carry the keys of the matching photoline command."""
import os
from typing import Any, Dict, Iterable, Iterator, List, Literal, Optional, Sequence, Tuple, TypedDict, Union

import numpy as np
import numpy.typing as npt

# An image: a NumPy array (B, G, R unless order="rgb") or a PIL image (R, G, B unless order="bgr");
# strided views and other objects are copied first.
Image = Union[npt.NDArray[np.uint8], Any]
Image16 = Union[npt.NDArray[np.uint8], npt.NDArray[np.uint16], Any]
Order = Optional[Literal["bgr", "rgb"]]
Path = Union[str, bytes, os.PathLike]

__version__: str

class ReadError(OSError):
    """A photo that could not be read; str() is the command's reason, filename the photo's path."""
    def __init__(self, message: str, filename: Optional[str] = None) -> None: ...

def read_image(path: Path, mode: str = "color", *, order: Order = None) -> Union[npt.NDArray[np.uint8], npt.NDArray[np.uint16]]: ...
def cutout(source: Path, output_folder: Path, *, grey_patches: bool = False, border_mode: bool = False,
           engine: str = "classic", model: Optional[Path] = None, model_dir: Optional[Path] = None,
           recipe: Optional[str] = None) -> Dict[str, Any]:
    """{'result': 0, 'results': [str]}; engine='learned' adds 'engine', 'model', 'found', 'reason', 'product', 'alpha'"""
LEARNED_MODELS: List[str]
class LearnedModel:
    """A segmentation network for the learned cut-out, loaded once; one photo at a time."""
    def __init__(self, model: Optional[Path] = None, *, model_dir: Optional[Path] = None,
                 recipe: Optional[str] = None) -> None: ...
    @property
    def name(self) -> str: ...
    @property
    def path(self) -> str: ...
    def cut_out(self, image: Image, *, order: Order = None) -> Dict[str, Any]:
        """{'found': bool, 'alpha': ndarray, 'white': ndarray, 'mask': ndarray, 'box': tuple | None, 'reason': str}"""
def cutout_studio(image: Image, *, keep_shadow: bool = False, order: Order = None) -> Dict[str, Any]:
    """The studio cut-out in process: the CLI's keys with 'alpha', 'shadow' and 'on_white' arrays."""
def complexity(image: Image, *, order: Order = None) -> Dict[str, Optional[int]]:
    """{'result': int, 'cornerScore': int | None}"""
def plain_background(image: Image16, *, order: Order = None) -> Dict[str, Any]:
    """{'score': int, 'mask': ndarray | None}"""
def plain_background_legacy(image: Image16, tolerance: int = 10, *, order: Order = None) -> Dict[str, int]:
    """{'score': int}"""
def grade(path: Path) -> Dict[str, Union[int, float]]:
    """{'found', 'transparent', 'red', 'green', 'blue', 'varianceRed', 'varianceGreen', 'varianceBlue',
    'grade', 'top', 'bottom', 'left', 'right'}"""
def background_rate(image: Image, *, color: Optional[Tuple[int, int, int]] = None, tolerance: int = 0, order: Order = None) -> Dict[str, Any]:
    """{'result': int, 'setParams': bool, 'rate': float, 'R': int, 'G': int, 'B': int, 'isTrans': bool}"""
def set_params(defined_background: bool, r: int, g: int, b: int, color_diff: int) -> bool: ...
def get_background_color() -> Dict[str, Any]:
    """{'R': int, 'G': int, 'B': int, 'isTrans': bool}"""
def detect_background_rate(image: Image, *, order: Order = None) -> Dict[str, Any]:
    """{'result': int, 'rate': float}"""
def bag_margins(image: Image, *, margin: int = -1, width: int = 500, order: Order = None) -> Dict[str, Optional[int]]:
    """{'result': int, 'left', 'top', 'right', 'bottom': int | None}"""
def focus(image: Image, *, order: Order = None) -> Dict[str, int]:
    """{'grade': 0 | 1 | 2}"""
def watermark(photo: Image, mark: Image, *, method: str = "akaze", order: Order = None) -> Dict[str, int]:
    """{'result': int}"""
def watermark_files(photo_path: Path, mark_path: Path, *, method: str = "akaze") -> Dict[str, int]: ...
def border(image: Image, *, order: Order = None) -> Dict[str, Any]:
    """{'result': 0, 'found': bool}"""
def exposure(image: Image16, *, order: Order = None) -> Dict[str, Optional[int]]:
    """{'result': int, 'over': int | None, 'under': int | None}"""
def skin_blobs(image: Image, *, hsv: bool = False, order: Order = None) -> List[Dict[str, Union[int, float]]]:
    """[{'area', 'x', 'y', 'width', 'height'}]"""
def skin(image: Image, *, hsv: bool = False, order: Order = None) -> Dict[str, Any]:
    """{'result': int, 'hasSkin': bool, 'skinPercent': int, 'blobs': [...]}"""
def human_model(image: Image, *, order: Order = None) -> Dict[str, int]:
    """{'result': 0, 'model': 0}"""
def info(path: Path) -> Dict[str, Any]:
    """{'width', 'height', 'channels', 'interlace', 'jpegProbeValue', 'bitDepth', 'bitsPerPixel', 'reserved1',
    'colorType', 'profile': {'status', 'name'}, 'reserved2', 'transparent', 'status'}"""
def profile(path: Path) -> Dict[str, Any]:
    """{'status': int, 'name': str}"""
def downsize(image: Image16, out_path: Path, max_side: int, *, method: str = "area", order: Order = None) -> Dict[str, int]:
    """{'result': int}"""
def downsize_file(in_path: Path, out_path: Path, max_side: int) -> Dict[str, int]:
    """{'result': int}"""
def diff(first: Image, second: Image, *, threshold: int, order: Order = None) -> Dict[str, Any]:
    """{'result': int, 'width': int, 'height': int, 'image': ndarray | None}"""
def diff_images(first: Image, second: Image, *, threshold: int, order: Order = None) -> Optional[npt.NDArray[np.uint8]]: ...
def convert4channels(image: Image, *, order: Order = None) -> Optional[npt.NDArray[np.uint8]]: ...
def make3channels(image: Image, *, order: Order = None) -> Optional[npt.NDArray[np.uint8]]: ...
def expand_inputs(inputs: Sequence[Path], recursive: bool = False) -> List[str]: ...
def check_lines(paths: Sequence[Path], *, jobs: Optional[int] = None, mark: Optional[Path] = None,
                cutout_dir: Optional[Path] = None, profile: Optional[str] = None, profile_text: Optional[str] = None,
                profile_origin: Optional[str] = None) -> Iterator[str]: ...
def check_line(path: Path, *, index: int = 0, mark: Optional[Path] = None, cutout_dir: Optional[Path] = None,
               profile: Optional[str] = None, profile_text: Optional[str] = None,
               profile_origin: Optional[str] = None) -> str: ...
def check(path: Path, profile: Optional[str] = None, mark: Optional[Path] = None,
          cutout_dir: Optional[Path] = None) -> Dict[str, Any]:
    """Exactly what one `photoline check` line holds; ReadError when the photo cannot be read."""
def check_many(paths: Sequence[Path], jobs: Optional[int] = None, *, profile: Optional[str] = None,
               mark: Optional[Path] = None, cutout_dir: Optional[Path] = None) -> Iterator[Dict[str, Any]]:
    """The lines of `photoline check` for these photos, in order."""

class FailedRule(TypedDict):
    rule: str
    value: Any  # the measured value, the error of its check, or None when not measured
    limit: Any
    reason: str

# "pass" is a keyword in Python: the functional form.
Verdict = TypedDict("Verdict", {"profile": str, "pass": bool, "failed": List[FailedRule]})

class ReportResult(TypedDict):
    report: str  # folder/index.html, the page to open
    photos: int  # cards written

def profiles() -> List[str]:
    """The built-in profiles' names."""
def load_profile(name_or_path: Path) -> Dict[str, Any]:
    """{'name', 'description', 'options', 'rules': [{'rule', 'measure', 'compare', 'limit', 'reason', ...}]}"""
def evaluate(line: Union[Dict[str, Any], str], profile: Union[Path, Dict[str, Any]]) -> Verdict:
    """The 'verdict' `photoline check --profile` adds: {'profile', 'pass', 'failed': [FailedRule]}"""
def report(lines: Iterable[Union[Dict[str, Any], str]], folder: Path, *, thumbnail_side: int = 320,
           variant_side: int = 160, template_dir: Optional[Path] = None) -> ReportResult: ...

class PrepareQuality(TypedDict):
    measure: str  # "backdrop fit", "edge support" or "given"
    value: float

class PrepareLine(TypedDict, total=False):
    path: str
    output: str
    variant: Union[int, str, None]  # 1..4, "none", or None for the studio cut-out and a mask
    product: Dict[str, int]  # x, y, width, height in the photo
    edgesTouched: List[str]
    side: int
    productSide: int
    sizeMet: bool
    engine: str  # "classic", "studio", "mask" or "none"
    quality: Optional[PrepareQuality]
    maskCheck: Optional[Dict[str, float]]  # productLost, backdropLeft
    orientation: int
    colour: Dict[str, Any]  # profile, converted, intent
    verdict: Verdict  # with a profile: the written file's
    error: str  # instead of the keys above when the photo is refused
    refused: bool

def prepare(photo: Path, out: Path, *, profile: Optional[Path] = None, size: Optional[int] = None,
            fill: Optional[float] = None, quality: Optional[int] = None, variant: Union[int, str, None] = None,
            engine: Optional[Literal["auto", "studio", "classic"]] = None, upscale: Optional[bool] = None,
            keep_shadow: bool = False, mask: Optional[Path] = None) -> PrepareLine:
    """The file `photoline prepare` writes, and the command's line without 'done' and 'unmet'."""
