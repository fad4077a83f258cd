"""Type stubs of the photoline module. Result dicts carry the keys of the matching photoline command
(`photoline COMMAND --help` and its JSON Schema in <datadir>/photoline/schema describe each key)."""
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


# ---- Results: the keys of the commands of the same name ----------------

class CheckError(TypedDict):
    error: str  # a check's value in a line when that check failed on a photo that could be read

class Complexity(TypedDict):
    result: int  # 0 done; 2 the photo holds no pixels
    cornerScore: Optional[int]

class PlainBackgroundScore(TypedDict):
    score: int

class PlainBackground(TypedDict):
    score: int
    mask: Optional[npt.NDArray[np.uint8]]  # the plain background found (the module only)

class Grade(TypedDict):
    found: int
    transparent: int
    red: int
    green: int
    blue: int
    varianceRed: float
    varianceGreen: float
    varianceBlue: float
    grade: int
    top: int
    bottom: int
    left: int
    right: int

class BackgroundColor(TypedDict):
    R: int
    G: int
    B: int
    isTrans: bool

class BackgroundRate(TypedDict):
    result: int
    setParams: bool
    rate: float
    R: int
    G: int
    B: int
    isTrans: bool

class DetectedRate(TypedDict):
    result: int
    rate: float

class BagMargins(TypedDict):
    result: int
    left: Optional[int]
    top: Optional[int]
    right: Optional[int]
    bottom: Optional[int]

class Focus(TypedDict):
    grade: int  # 0 no sharp detail, 1 partly sharp, 2 sharp

class Result(TypedDict):
    result: int  # watermark, downsize: the command's result code

class Border(TypedDict):
    result: int
    found: bool

class Exposure(TypedDict):
    result: int
    over: Optional[int]
    under: Optional[int]

class SkinBlob(TypedDict):
    area: float
    x: int
    y: int
    width: int
    height: int

class Skin(TypedDict):
    result: int
    hasSkin: bool
    skinPercent: int
    blobs: List[SkinBlob]

class HumanModel(TypedDict):
    result: int
    model: int

class ProfileStatus(TypedDict, total=False):
    status: int  # 5: unreadable
    name: str
    error: str

class Info(TypedDict, total=False):
    width: int
    height: int
    channels: int
    interlace: int
    jpegProbeValue: int
    bitDepth: int
    bitsPerPixel: int
    reserved1: int
    colorType: int
    profile: ProfileStatus
    reserved2: int
    transparent: bool
    status: int  # 5: unreadable
    error: str

class Diff(TypedDict):
    result: int
    width: int
    height: int
    image: Optional[npt.NDArray[np.uint8]]  # the differing pixels (the command counts them: differing)

class Box(TypedDict):
    x: int
    y: int
    width: int
    height: int

class Backdrop(TypedDict):
    r: int
    g: int
    b: int

class Cutout(TypedDict, total=False):
    result: int
    results: List[str]  # the files written
    # engine "studio" and "learned":
    engine: str
    model: str  # learned
    found: bool
    reason: Optional[str]
    touchesEdge: bool
    quality: float
    backdrop: Backdrop
    product: Box
    alpha: Optional[str]

class StudioCutout(TypedDict):
    found: bool
    reason: Optional[str]
    touchesEdge: bool
    quality: float
    backdrop: Backdrop
    product: Box
    alpha: npt.NDArray[np.uint8]
    shadow: npt.NDArray[np.uint8]
    on_white: npt.NDArray[np.uint8]

class LearnedCutout(TypedDict):
    found: bool
    alpha: npt.NDArray[np.uint8]
    white: npt.NDArray[np.uint8]
    mask: npt.NDArray[np.uint8]
    box: Optional[Tuple[int, int, int, int]]
    reason: str

class Listing(TypedDict):
    """photoline listing's measures: each member a dict of its keys (see `photoline listing --help`)."""
    product: Dict[str, Any]  # found, whole, touchesEdge, x, y, width, height, fill, area, source, quality
    backdrop: Dict[str, Any]  # median, spread, pureWhite, nearWhite, atLeast253, shadow, summary
    frame: Dict[str, Any]  # found, width, colour, sides
    sharpness: Dict[str, Optional[float]]  # value, scale
    overlays: Dict[str, Any]  # found, logo, words, candidates
    colour: Dict[str, Any]  # embedded, srgb, kind, description, deltaE
    decode: Dict[str, Any]  # complete, warning

class FailedRule(TypedDict):
    rule: str
    value: Any  # the measured value, the error of its check, or None when not measured
    limit: Any
    reason: str

# "pass" is a keyword in Python: the functional form.
Verdict = TypedDict("Verdict", {"profile": str, "pass": bool, "failed": List[FailedRule]})

class CheckLine(TypedDict, total=False):
    """One `photoline check` line: path, then each check's keys (or CheckError when that check
    failed); only path and error when the photo cannot be read."""
    path: str
    error: str
    complexity: Union[Complexity, CheckError]
    plainBackground: Union[PlainBackgroundScore, CheckError]
    grade: Union[Grade, CheckError]
    backgroundRate: Union[BackgroundRate, CheckError]
    bagMargins: Union[BagMargins, CheckError]
    focus: Union[Focus, CheckError]
    border: Union[Border, CheckError]
    exposure: Union[Exposure, CheckError]
    skin: Union[Skin, CheckError]
    info: Union[Info, CheckError]
    listing: Union[Listing, CheckError]
    watermark: Union[Result, CheckError]  # with mark
    cutout: Union[Cutout, CheckError]  # with cutout_dir
    verdict: Verdict  # with profile

class ReportResult(TypedDict):
    report: str  # folder/index.html, the page to open
    photos: int  # cards written

class ProfileRule(TypedDict, total=False):
    rule: str
    measure: str
    compare: str
    limit: Any
    reason: str
    skipWhenAbsent: bool  # the rule is left out when its measure is not in the line

class Profile(TypedDict, total=False):
    name: str
    description: str
    options: Dict[str, Any]  # backgroundRate: {color, tolerance}; prepare: {size, fill, quality, upscale}
    rules: List[ProfileRule]

class PrepareQuality(TypedDict):
    measure: str  # "backdrop fit", "edge support" or "given"
    value: float

class MaskCheck(TypedDict):
    productLost: float
    backdropLeft: float

class Colour(TypedDict):
    profile: Optional[str]
    converted: bool
    intent: Optional[str]

class PrepareLine(TypedDict, total=False):
    path: str
    output: str
    variant: Union[int, str, None]  # 1..4, "none", or None for the studio cut-out and a mask
    product: Box  # in the photo
    edgesTouched: List[str]
    side: int
    productSide: int
    sizeMet: bool
    engine: str  # "classic", "studio", "mask" or "none"
    quality: Optional[PrepareQuality]
    maskCheck: Optional[MaskCheck]
    orientation: int
    colour: Colour
    verdict: Verdict  # with a profile: the written file's
    error: str  # instead of the keys above when the photo is refused
    refused: bool

def read_image(path: Path, mode: str = "color", *, order: Order = None) -> Union[npt.NDArray[np.uint8], npt.NDArray[np.uint16]]: ...
def pass_diagnostics(on: bool) -> bool:
    """Let the libraries' text through to the process's streams (True) or into logging; the previous setting."""
def cutout(source: Path, output_folder: Path, *, grey_patches: bool = False, border_mode: bool = False,
           engine: str = "classic", model: Optional[Path] = None, model_dir: Optional[Path] = None,
           recipe: Optional[str] = None, keep_shadow: bool = False) -> Cutout:
    """{'result': 0, 'results': [str]}; engines 'studio' and 'learned' add their keys"""
LEARNED_MODELS: List[str]
class LearnedModel:
    """A segmentation network for the learned cut-out, loaded once; one photo at a time."""
    def __init__(self, model: Optional[Path] = None, *, model_dir: Optional[Path] = None,
                 recipe: Optional[str] = None) -> None: ...
    @property
    def name(self) -> str: ...
    @property
    def path(self) -> str: ...
    def cut_out(self, image: Image, *, order: Order = None) -> LearnedCutout: ...
def cutout_studio(image: Image, *, keep_shadow: bool = False, order: Order = None) -> StudioCutout:
    """The studio cut-out in process: the CLI's keys with 'alpha', 'shadow' and 'on_white' arrays."""
def complexity(image: Image, *, order: Order = None) -> Complexity: ...
def plain_background(image: Image16, *, order: Order = None) -> PlainBackground: ...
def plain_background_legacy(image: Image16, tolerance: int = 10, *, order: Order = None) -> PlainBackgroundScore: ...
def grade(path: Path) -> Grade: ...
def background_rate(image: Image, *, color: Optional[Tuple[int, int, int]] = None, tolerance: int = 0,
                    order: Order = None) -> BackgroundRate: ...
def set_params(defined_background: bool, r: int, g: int, b: int, color_diff: int) -> bool: ...
def get_background_color() -> BackgroundColor: ...
def detect_background_rate(image: Image, *, order: Order = None) -> DetectedRate: ...
def bag_margins(image: Image, *, margin: int = -1, width: int = 500, order: Order = None) -> BagMargins: ...
def focus(image: Image, *, order: Order = None) -> Focus: ...
def watermark(photo: Image, mark: Image, *, method: str = "akaze", order: Order = None) -> Result: ...
def watermark_files(photo_path: Path, mark_path: Path, *, method: str = "akaze") -> Result: ...
def border(image: Image, *, order: Order = None) -> Border: ...
def exposure(image: Image16, *, order: Order = None) -> Exposure: ...
def skin_blobs(image: Image, *, hsv: bool = False, order: Order = None) -> List[SkinBlob]: ...
def skin(image: Image, *, hsv: bool = False, order: Order = None) -> Skin: ...
def human_model(image: Image, *, order: Order = None) -> HumanModel: ...
def info(path: Path) -> Info: ...
def profile(path: Path) -> ProfileStatus: ...
def downsize(image: Image16, out_path: Path, max_side: int, *, method: str = "area", order: Order = None) -> Result:
    """{'result': 1 written, -1 unsupported method, -2 refused}"""
def downsize_file(in_path: Path, out_path: Path, max_side: int) -> Result: ...
def diff(first: Image, second: Image, *, threshold: int, order: Order = None) -> Diff: ...
def diff_images(first: Image, second: Image, *, threshold: int, order: Order = None) -> Optional[npt.NDArray[np.uint8]]: ...
def convert4channels(image: Image, *, order: Order = None) -> Optional[npt.NDArray[np.uint8]]: ...
def make3channels(image: Image, *, order: Order = None) -> Optional[npt.NDArray[np.uint8]]: ...
def expand_inputs(inputs: Sequence[Path], recursive: bool = False) -> List[str]: ...
def check_lines(paths: Sequence[Path], *, jobs: Optional[int] = None, mark: Optional[Path] = None,
                cutout_dir: Optional[Path] = None, profile: Optional[str] = None, profile_text: Optional[str] = None,
                profile_origin: Optional[str] = None) -> Iterator[str]:
    """The JSON text of each photo's CheckLine, in order."""
def check_line(path: Path, *, index: int = 0, mark: Optional[Path] = None, cutout_dir: Optional[Path] = None,
               profile: Optional[str] = None, profile_text: Optional[str] = None,
               profile_origin: Optional[str] = None) -> str:
    """The JSON text of the photo's CheckLine."""
def check(path: Path, profile: Optional[str] = None, mark: Optional[Path] = None,
          cutout_dir: Optional[Path] = None) -> CheckLine:
    """Exactly what one `photoline check` line holds; ReadError when the photo cannot be read."""
def check_many(paths: Sequence[Path], jobs: Optional[int] = None, *, profile: Optional[str] = None,
               mark: Optional[Path] = None, cutout_dir: Optional[Path] = None) -> Iterator[CheckLine]:
    """The lines of `photoline check` for these photos, in order."""
def profiles() -> List[str]:
    """The built-in profiles' names."""
def load_profile(name_or_path: Path) -> Profile: ...
def evaluate(line: Union[CheckLine, Dict[str, Any], str], profile: Union[Path, Profile, Dict[str, Any]]) -> Verdict:
    """The 'verdict' `photoline check --profile` adds: {'profile', 'pass', 'failed': [FailedRule]}"""
def report(lines: Iterable[Union[CheckLine, Dict[str, Any], str]], folder: Path, *, thumbnail_side: int = 320,
           variant_side: int = 160, template_dir: Optional[Path] = None) -> ReportResult: ...
def prepare(photo: Path, out: Path, *, profile: Optional[Path] = None, size: Optional[int] = None,
            fill: Optional[float] = None, quality: Optional[int] = None, variant: Union[int, str, None] = None,
            engine: Optional[Literal["auto", "studio", "classic"]] = None, upscale: Optional[bool] = None,
            keep_shadow: bool = False, mask: Optional[Path] = None, profile_text: Optional[str] = None,
            profile_origin: Optional[str] = None) -> PrepareLine:
    """The file `photoline prepare` writes, and the command's line without 'done' and 'unmet'."""
