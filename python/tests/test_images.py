"""Images in the forms Python users hold them: R, G, B arrays, PIL images, grey, 16-bit and strided views."""
import numpy as np
import pytest

import photoline
from conftest import product_shot, sample

# Every export that reads an image, as a call taking the image and the order argument.
IMAGE_EXPORTS = [
    ("focus", lambda img, **o: photoline.focus(img, **o)),
    ("border", lambda img, **o: photoline.border(img, **o)),
    ("exposure", lambda img, **o: photoline.exposure(img, **o)),
    ("bag_margins", lambda img, **o: photoline.bag_margins(img, **o)),
    ("complexity", lambda img, **o: photoline.complexity(img, **o)),
    ("background_rate", lambda img, **o: photoline.background_rate(img, **o)),
    ("skin", lambda img, **o: photoline.skin(img, **o)),
    ("skin_blobs", lambda img, **o: photoline.skin_blobs(img, hsv=True, **o)),
    ("human_model", lambda img, **o: photoline.human_model(img, **o)),
    ("plain_background", lambda img, **o: photoline.plain_background(img, **o)),
    ("plain_background_legacy", lambda img, **o: photoline.plain_background_legacy(img, **o)),
    ("watermark", lambda img, **o: photoline.watermark(img, img[40:200, 60:300], **o)),
    ("diff", lambda img, **o: photoline.diff(img, img[::-1], threshold=20, **o)),
    ("make3channels", lambda img, **o: photoline.make3channels(img, **o)),
    ("cutout_studio", lambda img, **o: photoline.cutout_studio(img, **o)),
]


class StandIn:
    """What the module sees of a PIL image: the array interface of its R, G, B pixels."""

    def __init__(self, rgb):
        self.mode = "RGB" if rgb.ndim == 3 else "L"
        self._pixels = np.ascontiguousarray(rgb)

    @property
    def __array_interface__(self):
        return self._pixels.__array_interface__


def pil_image(rgb):
    try:
        from PIL import Image
    except ImportError:
        return StandIn(rgb)
    return Image.fromarray(np.ascontiguousarray(rgb))


def same(a, b):
    """Results compared key by key, arrays by their pixels."""
    if isinstance(a, np.ndarray) or isinstance(b, np.ndarray):
        return isinstance(a, np.ndarray) and isinstance(b, np.ndarray) and a.shape == b.shape and (a == b).all()
    if isinstance(a, dict):
        return isinstance(b, dict) and a.keys() == b.keys() and all(same(a[k], b[k]) for k in a)
    if isinstance(a, list):
        return isinstance(b, list) and len(a) == len(b) and all(map(same, a, b))
    return a == b


def in_bgr(result):
    """A result of an order="rgb" call with its colour images turned back to B, G, R."""
    if isinstance(result, np.ndarray) and result.ndim == 3 and result.shape[2] in (3, 4):
        swapped = result.copy()
        swapped[..., :3] = result[..., 2::-1]
        return swapped
    if isinstance(result, dict):
        return {k: in_bgr(v) for k, v in result.items()}
    return result


@pytest.fixture(scope="module")
def photos():
    """A real photo and a drawn shot, each as B, G, R and as its R, G, B twin."""
    drawn = product_shot(360, 260)
    drawn[100:140, 150:200] = (90, 140, 210)  # a skin-coloured patch, so the channels matter
    pairs = []
    for bgr in (photoline.read_image(sample("plant.jpg")), drawn):
        pairs.append((bgr, np.ascontiguousarray(bgr[..., ::-1])))
    return pairs


@pytest.mark.parametrize("name, call", IMAGE_EXPORTS, ids=[n for n, _ in IMAGE_EXPORTS])
def test_rgb_arrays_and_pil_images_give_the_results_of_their_bgr_twins(photos, name, call):
    for bgr, rgb in photos:
        expected = call(bgr)
        assert same(in_bgr(call(rgb, order="rgb")), expected), f"{name}: order='rgb'"
        assert same(call(bgr, order="bgr"), expected), f"{name}: order='bgr'"
        if name not in ("watermark", "diff"):  # calls that slice their image take arrays only
            assert same(call(pil_image(rgb)), expected), f"{name}: a PIL image"
        assert same(call(rgb[..., ::-1]), expected), f"{name}: a B, G, R view of an R, G, B array"
        assert same(in_bgr(call(bgr[..., ::-1], order="rgb")), expected), f"{name}: an R, G, B view"


def test_a_pil_image_is_read_as_rgb_unless_told_otherwise(photos):
    bgr, rgb = photos[1]
    assert same(photoline.skin(pil_image(rgb)), photoline.skin(bgr))
    assert same(photoline.skin(pil_image(bgr), order="bgr"), photoline.skin(bgr))
    # Results that are images come back in the order asked for (B, G, R by default).
    assert same(photoline.make3channels(pil_image(rgb)), bgr)
    assert same(photoline.make3channels(pil_image(rgb), order="rgb"), rgb)
    grey = np.ascontiguousarray(bgr[..., 1])
    assert same(photoline.focus(pil_image(grey)), photoline.focus(grey))


def test_read_image_in_rgb_order():
    bgr = photoline.read_image(sample("plant.jpg"))
    assert same(photoline.read_image(sample("plant.jpg"), order="rgb"), bgr[..., ::-1])
    assert photoline.read_image(sample("plant.jpg"), "grey", order="rgb").ndim == 2


@pytest.mark.parametrize("depth", [np.uint8, np.uint16])
def test_alpha_and_sixteen_bit_images_swap_colour_and_keep_alpha(depth):
    bgra = np.zeros((120, 160, 4), depth)
    scale = 257 if depth == np.uint16 else 1
    bgra[..., :3] = np.array([250, 250, 250]) * scale
    bgra[30:90, 40:120, :3] = np.array([20, 60, 200]) * scale
    bgra[..., 3] = 255 * scale
    bgra[0:10, :, 3] = 0
    rgba = bgra[..., [2, 1, 0, 3]].copy()
    for call in (photoline.plain_background, photoline.exposure):
        assert same(call(rgba, order="rgb"), call(bgra))
    bgr = np.ascontiguousarray(bgra[..., :3])
    assert same(photoline.exposure(bgr[..., ::-1], order="rgb"), photoline.exposure(bgr))
    assert same(photoline.plain_background(bgra[..., ::-1][..., [3, 2, 1, 0]]), photoline.plain_background(bgra))


@pytest.mark.parametrize("view", [
    lambda img: img[10:200, 20:300],          # a crop: rows longer than the crop
    lambda img: img[10:200, 20:300, ::-1],    # a crop of a channel-reversed view
    lambda img: img[:, ::2],                   # every other column
    lambda img: img[::-1, ::-1],               # negative strides
    lambda img: np.asfortranarray(img),        # column-major
    lambda img: img[..., 1],                   # one channel of a colour image
], ids=["crop", "crop-reversed", "step", "reversed", "fortran", "channel"])
def test_strided_views_are_copied_not_refused(photos, view):
    bgr = photos[0][0]
    strided = view(bgr)
    assert not strided.flags["C_CONTIGUOUS"]
    copy = np.ascontiguousarray(strided)
    grey_takers = ("focus", "exposure")  # the others take colour only
    for name, call in IMAGE_EXPORTS[:6]:
        if strided.ndim == 2 and name not in grey_takers:
            continue
        assert same(call(strided), call(copy)), name
    assert (bgr == photos[0][0]).all()


@pytest.mark.parametrize("order, error, words", [
    ("RGBA", ValueError, "order must be 'bgr', 'rgb' or None"),
    ("", ValueError, "order must be"),
    (1, TypeError, "order must be 'bgr', 'rgb' or None, not int"),
])
def test_a_bad_order_is_an_error_naming_it(order, error, words):
    with pytest.raises(error, match=words):
        photoline.focus(product_shot(), order=order)
    with pytest.raises(error, match=words):
        photoline.read_image(sample("plant.jpg"), order=order)


def test_an_image_object_of_the_wrong_kind_names_the_argument():
    with pytest.raises(TypeError, match="image must have dtype uint8, not bool"):
        photoline.focus(StandIn(np.zeros((10, 10), bool)))  # a PIL image in mode "1"
    with pytest.raises(TypeError, match="mark must be a numpy.ndarray or a PIL image, not str"):
        photoline.watermark(product_shot(), "mark.png")
