"""Batches of ``photoline check`` on a Dask cluster.

    from distributed import Client
    import photoline.dask
    batch = photoline.dask.check(paths, Client("tcp://scheduler:8786"))
    batch.to_jsonl("out.jsonl")         # the same bytes as `photoline check PATHS > out.jsonl`

Every worker reads the photos itself, so the paths must name the same files on
every machine (a shared folder: NFS, a bucket mounted with a FUSE filesystem, or
a copy at the same place); cut-outs (``cutout_dir``) go to a folder the workers
share. Each task checks a small group of photos in a worker process, which
loads the photoline module once. A worker that dies mid-batch loses no photo:
the scheduler runs its tasks again on another worker. A photo that cannot be
read or checked gives its error line, as in the CLI.

From the shell:

    python3 -m photoline.dask --scheduler tcp://scheduler:8786 [--profile NAME|FILE]
        [--mark WATERMARK] [--cutout OUTDIR] [--group N] PHOTO|FOLDER... > out.jsonl
"""
import argparse
import json
import os
import sys

__all__ = ["check", "CheckBatch", "main"]


def _check_group(items, options):
    """Check (index, path) pairs in one worker; the JSON lines in order."""
    import photoline  # loaded once per worker process
    return [photoline.check_line(path, index=index, **options) for index, path in items]


class CheckBatch:
    """The futures of a batch, one per group of photos, in input order."""

    def __init__(self, futures, client, chunks=None, options=None):
        self.futures = futures
        self.client = client
        self.chunks = chunks if chunks is not None else [[] for _ in futures]
        self.options = options or {}

    def lines(self):
        """The JSON text of every photo's line, in input order, as each group is done.

        A task whose worker died under it as often as the scheduler allows
        (``distributed.scheduler.allowed-failures``; 1 lets a photo kill its
        worker twice: the first try and one retry) is tried again photo by
        photo; a photo that still takes its worker down gets an error line
        naming it, and every other line arrives.
        """
        for future, chunk in zip(self.futures, self.chunks):
            try:
                yield from future.result()
            except _worker_deaths() as e:
                yield from self._one_by_one(chunk, e)

    def _one_by_one(self, chunk, death):
        if len(chunk) == 1:
            index, path = chunk[0]
            yield _error_line(path, f"the worker checking this photo died ({type(death).__name__}): "
                                    "the photo takes more memory or time than a worker has, or crashed it")
            return
        for index, path in chunk:
            future = self.client.submit(_check_group, [(index, path)], self.options, pure=False,
                                        key=f"photoline-check-alone-{index}-{os.getpid()}-{id(self)}")
            try:
                yield from future.result()
            except _worker_deaths() as e:
                yield from self._one_by_one([(index, path)], e)

    def results(self):
        """Every photo's line as a dict, in input order."""
        for line in self.lines():
            yield json.loads(line)

    def to_jsonl(self, target):
        """Write the lines to a path or an open text file; the number of lines written.

        A path is written whole or not at all: into a file beside it, renamed
        into place once every line is there (an error leaves the path as it was).
        """
        if hasattr(target, "write"):
            return self._write(target)
        import tempfile
        target = os.fspath(target)
        folder = os.path.dirname(target) or "."
        fd, scratch = tempfile.mkstemp(prefix="." + os.path.basename(target) + ".", suffix=".part", dir=folder)
        try:
            with open(fd, "w", encoding="utf-8", newline="\n") as out:
                count = self._write(out)
                os.fsync(out.fileno())
            os.chmod(scratch, 0o666 & ~_umask())
            os.replace(scratch, target)
        except BaseException:
            os.unlink(scratch)
            raise
        return count

    def _write(self, out):
        count = 0
        for line in self.lines():
            out.write(line + "\n")
            count += 1
        out.flush()
        return count


def _worker_deaths():
    """The errors a task gets when the workers running it died."""
    try:
        from distributed.scheduler import KilledWorker
    except ImportError:  # pragma: no cover - distributed is there whenever a batch runs
        return ()
    return (KilledWorker,)


def _umask():
    mask = os.umask(0)
    os.umask(mask)
    return mask


def _error_line(path, message):
    """A photo's error line as the C++ batch writes it: bytes of the name that are no UTF-8 as \\udcXY."""
    text = json.dumps({"path": os.fsdecode(path), "error": message}, ensure_ascii=False)
    return "".join(f"\\u{ord(c):04x}" if 0xDC80 <= ord(c) <= 0xDCFF else c for c in text)


def _resolve_profile(profile):
    """A profile file is read here and sent to the workers as its text, so they need not share it."""
    if profile is None:
        return None
    if os.path.isfile(profile):
        with open(profile, encoding="utf-8") as f:
            return {"profile_text": f.read(), "profile_origin": os.fspath(profile)}
    return {"profile": profile}


def check(paths, client, *, profile=None, mark=None, cutout_dir=None, group=1, expand=True):
    """Map the checks of `paths` (photos or folders) over a distributed.Client.

    Returns a CheckBatch: its futures, ``lines()``/``results()`` in input order
    and ``to_jsonl(path)``. ``group`` photos go into one task (1: one task per photo).
    """
    import photoline
    paths = [os.fsdecode(p) for p in paths]
    if expand:
        paths = photoline.expand_inputs(paths)
    options = {}
    resolved = _resolve_profile(profile)
    if resolved:
        options.update(resolved)
    if mark is not None:
        options["mark"] = os.fsdecode(mark)
    if cutout_dir is not None:
        options["cutout_dir"] = os.fsdecode(cutout_dir)
    group = max(1, int(group))
    items = list(enumerate(paths))
    chunks = [items[i:i + group] for i in range(0, len(items), group)]
    futures = [client.submit(_check_group, chunk, options, pure=False, key=f"photoline-check-{i}-{os.getpid()}-{id(chunks)}")
               for i, chunk in enumerate(chunks)]
    return CheckBatch(futures, client, chunks, options)


def main(argv=None):
    parser = argparse.ArgumentParser(prog="python3 -m photoline.dask",
                                     description="photoline check on a Dask cluster: JSON Lines on standard output, "
                                                 "the same as `photoline check`.")
    parser.add_argument("--scheduler", required=True, help="address of the dask scheduler, e.g. tcp://host:8786")
    parser.add_argument("--profile", help="rule profile: a built-in name or a JSON file")
    parser.add_argument("--mark", help="watermark image to look for")
    parser.add_argument("--cutout", metavar="OUTDIR", help="cut every photo out into OUTDIR (a shared folder)")
    parser.add_argument("--group", type=int, default=1, help="photos per task (default 1)")
    parser.add_argument("inputs", nargs="+", metavar="PHOTO|FOLDER")
    args = parser.parse_args(argv)

    from distributed import Client
    import photoline
    try:
        photos = photoline.expand_inputs(args.inputs)
    except ValueError as e:
        print(f"photoline.dask: {e}", file=sys.stderr)
        return 1
    if not photos:
        print("photoline.dask: no photos to check", file=sys.stderr)
        return 1
    from photoline import dask as batches  # by its module name, so tasks pickle by reference
    with Client(args.scheduler) as client:
        batch = batches.check(photos, client, profile=args.profile, mark=args.mark, cutout_dir=args.cutout,
                      group=args.group, expand=False)
        unreadable = failed = 0
        out = sys.stdout
        for line in batch.lines():
            out.write(line + "\n")
            record = json.loads(line)
            if "error" in record:
                unreadable += 1
            verdict = record.get("verdict")
            if verdict is not None and not verdict.get("pass", True):
                failed += 1
        out.flush()
    if unreadable:
        return 1
    if failed:
        return 3
    return 0


if __name__ == "__main__":
    sys.exit(main())
