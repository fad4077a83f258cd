"""Batches on a local Dask cluster: the same bytes as `photoline check`, and no photo lost to a dying worker."""
import json
import os
import shutil
import signal
import subprocess
import sys

import pytest

distributed = pytest.importorskip("distributed")

import photoline.dask  # noqa: E402
from conftest import CLI, PHOTOS, sample  # noqa: E402


@pytest.fixture(scope="module")
def client():
    cluster = distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True, dashboard_address=None,
                                       silence_logs=50)
    with distributed.Client(cluster) as c:
        yield c
    cluster.close()


def cli_bytes(paths, *options):
    done = subprocess.run([CLI, "check", "--jobs", "2", *options, *paths], stdout=subprocess.PIPE,
                          stderr=subprocess.DEVNULL)
    return done.stdout


def test_cluster_output_is_byte_identical_to_the_cli(client, tmp_path):
    paths = [sample(p) for p in PHOTOS] + [str(tmp_path / "missing.jpg")]
    out = tmp_path / "out.jsonl"
    batch = photoline.dask.check(paths, client, group=2)
    assert batch.to_jsonl(out) == len(paths)
    assert out.read_bytes() == cli_bytes(paths)


def test_a_worker_killed_mid_batch_loses_no_photo(client, tmp_path):
    photos = []
    for i in range(40):
        p = tmp_path / f"p{i:02d}.jpg"
        shutil.copy(sample(PHOTOS[i % len(PHOTOS)]) if PHOTOS[i % len(PHOTOS)].endswith(".jpg") else sample("plant.jpg"), p)
        photos.append(str(p))
    batch = photoline.dask.check(photos, client)
    lines = batch.lines()
    first = next(lines)
    pids = list(client.run(os.getpid).values())
    os.kill(pids[0], signal.SIGKILL)
    rest = list(lines)
    records = [__import__("json").loads(line) for line in [first] + rest]
    assert [r["path"] for r in records] == photos
    assert not any("error" in r for r in records)


def test_command_line_writes_the_lines_and_the_cli_exit_code(client, tmp_path):
    address = client.scheduler.address
    paths = [sample("plant.jpg"), sample("rocket.jpg")]
    done = subprocess.run([sys.executable, "-m", "photoline.dask", "--scheduler", address, *paths],
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    assert done.returncode == 0, done.stderr.decode()
    assert done.stdout == cli_bytes(paths)
    judged = subprocess.run([sys.executable, "-m", "photoline.dask", "--scheduler", address,
                             "--profile", "marketplace-main", *paths], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    assert judged.returncode == 3  # the samples are too small for a marketplace
    assert judged.stdout == cli_bytes(paths, "--profile", "marketplace-main")
    missing = subprocess.run([sys.executable, "-m", "photoline.dask", "--scheduler", address,
                              str(tmp_path / "gone.jpg")], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    assert missing.returncode == 1


def test_files_that_once_killed_workers_give_their_error_lines_and_the_rest_arrive(client, tmp_path):
    # A WebP-looking header with DICM at byte 128 aborted every worker that read it; a FIFO hung it.
    (tmp_path / "dicom.jpg").write_bytes(b"RIFF\0\0\0\0WEBPVP8 " + bytes(112) + b"DICM")
    os.mkfifo(tmp_path / "waits.png")
    paths = [sample("plant.jpg"), str(tmp_path / "dicom.jpg"), sample("rocket.jpg"), str(tmp_path / "waits.png")]
    out = tmp_path / "out.jsonl"
    assert photoline.dask.check(paths, client).to_jsonl(out) == 4
    assert out.read_bytes() == cli_bytes(paths)
    lines = out.read_text().splitlines()
    assert "not an image photoline reads (DICOM)" in lines[1] and "not a regular file" in lines[3]


def test_to_jsonl_writes_whole_or_leaves_the_file_as_it_was(client, tmp_path):
    out = tmp_path / "out.jsonl"
    out.write_text("earlier\n")
    batch = photoline.dask.check([sample("plant.jpg"), sample("rocket.jpg")], client)
    client.cancel(batch.futures[1])
    with pytest.raises(Exception):
        batch.to_jsonl(out)
    assert out.read_text() == "earlier\n"
    assert sorted(os.listdir(tmp_path)) == ["out.jsonl"]


def test_to_jsonl_writes_into_a_fifo_and_never_replaces_it(client, tmp_path):
    import stat
    import threading
    fifo = tmp_path / "lines"
    os.mkfifo(fifo)
    got = []
    reader = threading.Thread(target=lambda: got.append(open(fifo, "rb").read()))
    reader.start()
    paths = [sample("plant.jpg"), sample("rocket.jpg")]
    assert photoline.dask.check(paths, client).to_jsonl(fifo) == 2
    reader.join()
    assert got == [cli_bytes(paths)] and stat.S_ISFIFO(os.stat(fifo).st_mode)  # as /dev/null stays a device


class _Future:
    def __init__(self, lines=None, death=None):
        self._lines, self._death = lines, death

    def result(self):
        if self._death:
            raise self._death
        return self._lines


def test_a_photo_that_keeps_killing_its_worker_gets_an_error_line_naming_it():
    from distributed.scheduler import KilledWorker
    killer = "/photos/b\udcff.png"  # a name that is no UTF-8, as os.fsdecode gives it

    class Client:
        def submit(self, fn, items, options, **kwargs):
            ((index, path),) = items
            return _Future(death=KilledWorker("task", "worker", 1)) if path == killer else _Future([f'{{"path": "{path}"}}'])

    chunks = [[(0, "/photos/a.png"), (1, killer), (2, "/photos/c.png")], [(3, "/photos/d.png")]]
    batch = photoline.dask.CheckBatch([_Future(death=KilledWorker("task", "worker", 1)), _Future(['{"path": "/photos/d.png"}'])],
                                      Client(), chunks, {})
    lines = list(batch.lines())
    assert lines[0] == '{"path": "/photos/a.png"}' and lines[2:] == ['{"path": "/photos/c.png"}', '{"path": "/photos/d.png"}']
    assert lines[1].startswith('{"path": "/photos/b\\udcff.png", "error": "the worker checking this photo died (KilledWorker)')


def studio_shots(folder, layout):
    """Drawn products on a grey studio backdrop at these relative paths (the studio cut-out
    takes them, which, unlike the classic one, draws no random numbers); "bad" files hold no image."""
    from conftest import product_shot, write_png
    paths = []
    for i, name in enumerate(layout):
        path = folder / name
        path.parent.mkdir(parents=True, exist_ok=True)
        if "bad" in name:
            path.write_bytes(b"no image")
        else:
            write_png(path, product_shot(300 + 20 * i, 240, background=(190, 190, 190)))
        paths.append(str(path))
    return paths


def written_files(folder):
    from test_prepare import without_profile_date
    return {os.path.relpath(os.path.join(d, f), folder): without_profile_date(open(os.path.join(d, f), "rb").read())
            for d, _, files in os.walk(folder) for f in files}


# (inputs below the photos' folder, -r): names that meet in one folder, in two folders, and mirrored.
PREPARE_CASES = [
    (["in/a", "in/b"], False),
    (["in"], True),
    (["in/a/x.png", "in/a/x.png", "in/b/x.png"], False),
]


@pytest.mark.parametrize("inputs, recursive", PREPARE_CASES)
def test_prepare_writes_the_commands_files_under_its_names(client, tmp_path, inputs, recursive):
    studio_shots(tmp_path / "in", ["a/x.png", "a/x.jpg", "b/x.png", "b/c/x.png", "b/bad.png"])
    inputs = [str(tmp_path / i) for i in inputs]
    flags = ["-r"] if recursive else []
    done = subprocess.run([CLI, "prepare", *flags, "-o", str(tmp_path / "cli"), "--size", "200", "--profile",
                           "marketplace-main", "-j", "2", *inputs], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    expected = [json.loads(line) for line in done.stdout.decode().splitlines()]
    batch = photoline.dask.prepare(inputs, tmp_path / "dask", client, recursive=recursive, size=200,
                                   profile="marketplace-main", group=2)
    got = list(batch.results())
    assert written_files(tmp_path / "dask") == written_files(tmp_path / "cli")
    for line in expected:
        line.pop("done", None), line.pop("unmet", None)
        if "output" in line:
            line["output"] = line["output"].replace(str(tmp_path / "cli"), str(tmp_path / "dask"), 1)
    assert got == expected


def test_prepare_options_out_of_range_fail_before_any_task(tmp_path):
    class NoClient:
        def submit(self, *args, **kwargs):
            raise AssertionError("a task was submitted")

    photo = studio_shots(tmp_path, ["x.png"])
    for keywords, error in [({"size": 0}, ValueError), ({"engine": "magic"}, ValueError),
                            ({"variant": 2.5}, TypeError), ({"variant": 2, "mask": photo[0]}, ValueError),
                            ({"profile": str(tmp_path / "x.png")}, ValueError), ({"format": "gif"}, ValueError)]:
        with pytest.raises(error):
            photoline.dask.prepare(photo, tmp_path / "out", NoClient(), **keywords)
    assert not (tmp_path / "out").exists()


def test_prepare_takes_masks_from_a_folder_by_name(client, tmp_path):
    import numpy as np
    from conftest import write_png
    photos = studio_shots(tmp_path / "in", ["p.png", "q.png"])
    mask = np.zeros((240, 300), np.uint8)
    mask[60:180, 75:225] = 255
    (tmp_path / "masks").mkdir()
    write_png(tmp_path / "masks" / "p.png", mask)
    got = list(photoline.dask.prepare(photos, tmp_path / "out", client, mask=tmp_path / "masks", size=200).results())
    assert got[0]["engine"] == "mask"
    assert got[1] == {"path": photos[1], "error": f"no mask for q.png in {tmp_path / 'masks'}", "refused": True}


def command(client, *args, prefix=(), **kwargs):
    return subprocess.run([sys.executable, "-m", "photoline.dask", *prefix, "--scheduler", client.scheduler.address,
                           *args], stdout=subprocess.PIPE, stderr=subprocess.PIPE, **kwargs)


def test_command_takes_the_inputs_of_check_and_writes_its_report(client, tmp_path):
    photos = studio_shots(tmp_path / "in", ["x.png", "a/y.png", "a/b/z.png", "a/bad.png"])
    (tmp_path / "in" / "notes.txt").write_text("not a photo")
    (tmp_path / "list").write_text(f"{photos[0]}\n\n{photos[3]}\r\n")
    nul = f"{photos[2]}\0{photos[1]}\0".encode()
    for args, stdin in [(["-r", str(tmp_path / "in")], None), (["--files-from", str(tmp_path / "list"), photos[1]], None),
                        (["--files-from", "-", "-0"], nul), ([str(tmp_path / "in"), str(tmp_path / "gone")], None)]:
        expected = subprocess.run([CLI, "check", "--jobs", "2", *args], input=stdin, stdout=subprocess.PIPE,
                                  stderr=subprocess.DEVNULL)
        done = command(client, *args, input=stdin)
        assert (done.returncode, done.stdout) == (expected.returncode, expected.stdout), (args, done.stderr)
    assert command(client, "-0", photos[0]).returncode == 2  # -0 needs --files-from, as in the command
    assert command(client, "--files-from", str(tmp_path / "none")).returncode == 1
    subprocess.run([CLI, "check", "--report", str(tmp_path / "cli"), "-r", str(tmp_path / "in")],
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    command(client, "--report", str(tmp_path / "dask"), "-r", str(tmp_path / "in"))
    assert written_files(tmp_path / "dask") == written_files(tmp_path / "cli")


def test_prepare_command_writes_the_commands_files_and_exit_code(client, tmp_path):
    studio_shots(tmp_path / "in", ["a/x.png", "a/x.jpg", "b/x.png", "b/bad.png"])
    args = ["-r", str(tmp_path / "in"), "--size", "200", "--profile", "marketplace-main"]
    expected = subprocess.run([CLI, "prepare", "-o", str(tmp_path / "cli"), *args], stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL)
    done = command(client, "-o", str(tmp_path / "dask"), *args, prefix=["prepare"])
    assert done.returncode == expected.returncode == 1, done.stderr
    assert written_files(tmp_path / "dask") == written_files(tmp_path / "cli")
    assert len(done.stdout.splitlines()) == 4
    assert done.stderr.decode().splitlines()[-1].startswith("photoline.dask prepare: 4 photos, 0 passed, 3 failed, "
                                                            "1 unreadable, ")
    bad = command(client, "-o", str(tmp_path / "x"), "--size", "0", "-r", str(tmp_path / "in"), prefix=["prepare"])
    assert bad.returncode == 2 and b"size must be 1..30000" in bad.stderr and not (tmp_path / "x").exists()


def test_command_shows_progress_on_a_terminal_and_only_the_summary_elsewhere(client, tmp_path):
    import pty
    photos = studio_shots(tmp_path, ["p.png", "q.png", "bad.png"])
    args = [sys.executable, "-m", "photoline.dask", "--scheduler", client.scheduler.address, *photos]
    piped = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    assert piped.stderr.decode().splitlines()[-1].startswith("photoline.dask check: 3 photos, 1 unreadable, ")
    assert b"\r" not in piped.stderr and len(piped.stdout.splitlines()) == 3

    leader, follower = pty.openpty()
    with open(tmp_path / "out.jsonl", "wb") as out:
        run = subprocess.Popen(args, stdout=out, stderr=follower)
    os.close(follower)
    screen = b""
    while True:
        try:
            chunk = os.read(leader, 4096)
        except OSError:  # the terminal closed with the program
            break
        if not chunk:
            break
        screen += chunk
    os.close(leader)
    assert run.wait() == 1
    text = screen.decode()
    assert "\r\x1b[K3/3 photos, " in text and ", 1 with errors" in text, text
    assert text.split("\x1b[K")[-1].startswith("photoline.dask check: 3 photos, 1 unreadable, ")  # the line cleared
    assert len((tmp_path / "out.jsonl").read_bytes().splitlines()) == 3
