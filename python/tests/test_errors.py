"""One error style: an unreadable photo raises ReadError in single-photo calls and is an error line in batches."""
import pytest

import photoline
from conftest import product_shot, run_cli, sample, write_png


@pytest.fixture
def unreadable(tmp_path):
    """A missing photo, a file that is no image, and an empty file, with the command's error line for each."""
    (tmp_path / "text.jpg").write_text("not a picture")
    (tmp_path / "empty.png").write_bytes(b"")
    return [str(tmp_path / n) for n in ("missing.jpg", "text.jpg", "empty.png")]


SINGLE = [
    ("check", lambda path, out: photoline.check(path)),
    ("prepare", lambda path, out: photoline.prepare(path, out / "listing.jpg")),
    ("cutout studio", lambda path, out: photoline.cutout(path, out / "cut", engine="studio")),
]


@pytest.mark.parametrize("name, call", SINGLE, ids=[n for n, _ in SINGLE])
def test_single_photo_calls_raise_read_error(unreadable, tmp_path, name, call):
    assert issubclass(photoline.ReadError, OSError)
    for path in unreadable:
        with pytest.raises(photoline.ReadError) as raised:
            call(path, tmp_path)
        assert raised.value.filename == path, name
        assert str(raised.value), name
    assert not (tmp_path / "listing.jpg").exists()


def test_check_raises_with_the_commands_reason(unreadable):
    for path in unreadable:
        (line,) = run_cli("check", path)
        with pytest.raises(photoline.ReadError, match="^" + __import__("re").escape(line["error"]) + "$"):
            photoline.check(path)


def test_batches_give_error_lines_as_the_command_does(unreadable, tmp_path):
    good = write_png(tmp_path / "shot.png", product_shot())
    paths = [str(good), *unreadable, sample("plant.jpg")]
    lines = list(photoline.check_many(paths, jobs=2))
    assert lines == run_cli("check", *paths)
    assert [("error" in l) for l in lines] == [False, True, True, True, False]
    assert "error" in __import__("json").loads(photoline.check_line(unreadable[0]))
