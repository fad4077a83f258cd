"""check, check_many and expand_inputs: the same lines as `photoline check`, in order, in parallel."""
import json
import os
import subprocess
import threading

import pytest

import photoline
from conftest import CLI, PHOTOS, sample


def cli_lines(*args):
    done = subprocess.run([CLI, "check", *args], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    return done.stdout.decode().splitlines()


def test_every_sample_line_is_the_cli_line():
    paths = [sample(p) for p in PHOTOS]
    expected = cli_lines(*paths)
    assert [photoline.check_line(p, index=i) for i, p in enumerate(paths)] == expected
    assert [json.loads(line) for line in expected] == [photoline.check(p) for p in paths]


def test_check_many_gives_the_batch_in_order(tmp_path):
    paths = [sample(p) for p in PHOTOS[:4]] + [str(tmp_path / "gone.jpg")]
    expected = [json.loads(line) for line in cli_lines("--jobs", "3", *paths)]
    assert list(photoline.check_many(paths, jobs=3)) == expected
    assert list(photoline.check_lines(paths, jobs=1)) == cli_lines("--jobs", "1", *paths)
    stream = photoline.check_many(paths * 3, jobs=2)
    assert next(stream)["path"] == paths[0]
    stream.close()  # the photos not started are left alone


def test_profile_verdict_and_its_errors(tmp_path):
    path = sample("plant.jpg")
    (expected,) = cli_lines("--profile", "marketplace-main", path)
    assert photoline.check(path, profile="marketplace-main") == json.loads(expected)
    mine = tmp_path / "mine.json"
    mine.write_text(subprocess.run([CLI, "profiles", "catalogue-plain"], stdout=subprocess.PIPE).stdout.decode())
    (expected,) = cli_lines("--profile", str(mine), path)
    assert photoline.check(path, profile=str(mine)) == json.loads(expected)
    assert photoline.check_line(path, profile_text=mine.read_text()) == expected
    with pytest.raises(ValueError, match="no-such"):
        photoline.check(path, profile="no-such")
    with pytest.raises(ValueError):
        photoline.check_line(path, profile_text="{not json", profile_origin="broken.json")


def test_the_gil_is_released_while_a_photo_is_checked():
    done = []
    worker = threading.Thread(target=lambda: done.append(photoline.check(sample("plant.jpg"))))
    spins = 0
    worker.start()
    while worker.is_alive():
        spins += 1  # runs only while the check has let go of the interpreter
    worker.join()
    assert done and spins > 1000


def test_expand_inputs_as_the_cli_does(tmp_path):
    names = photoline.expand_inputs([os.path.dirname(sample("plant.jpg"))])
    assert [os.path.basename(n) for n in names] == sorted(os.path.basename(n) for n in names)
    assert sample("plant.jpg") in names
    (tmp_path / "notes.txt").write_text("x")
    with pytest.raises(ValueError, match="no images"):
        photoline.expand_inputs([str(tmp_path)])
